// zh_collector: a local stand-in for the collection service.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "build_settings.h"
#include "collector.h"
#include "funnel_command.h"
#include "store.h"

namespace {

const char kHelp[] =
    "Usage: zh_collector [options]\n"
    "       zh_collector funnel --store WHERE --steps A,B,C [--by FIELD] [--json] ...\n"
    "       zh_collector serve-page --store WHERE --steps A,B,C --http HOST:PORT ...\n"
    "       (zh_collector funnel --help: the install funnel and its page)\n"
    "A collection service for Zarazi installer reports. It accepts report\n"
    "requests, decodes each one, keeps every event once in a database (--store),\n"
    "and/or writes every received event as one JSON line (request number, fault\n"
    "applied, app key, event code and all parameters) to standard output and to\n"
    "a file, and answers as a real service would.\n"
    "\n"
    "Options:\n"
    "  --listen HOST:PORT   address to listen on (default %s:%u; port 0 picks a\n"
    "                       free one)\n"
    "  --out FILE           file the JSON lines are appended to\n"
    "                       (default zh_collector_events.jsonl; none with --store\n"
    "                       unless given)\n"
    "  --store WHERE        keep every event once, by its log_id, in a database:\n"
    "                       an SQLite file (created when missing, e.g. events.db)\n"
    "                       or postgresql://USER@HOST:PORT/DB, which several\n"
    "                       collectors may share. An event is answered as\n"
    "                       delivered only once committed; when the store cannot\n"
    "                       take it (disk full, database down or locked for more\n"
    "                       than a second) the answer is result code -1 and the\n"
    "                       client keeps it and sends it again. A retried event\n"
    "                       is counted as a duplicate (table ingest_counts), not\n"
    "                       stored twice%s\n"
    "  --port-file FILE     write the port in use to FILE once listening\n"
    "  --fault MODE[@LIST]  misbehave for every request, or for the request numbers\n"
    "                       in LIST (1-based, by accepted connection: 2 or 1,3 or\n"
    "                       2-5); may be given several times. MODE is one of:\n"
    "                         refuse   answer with result code -1\n"
    "                         close    close without answering\n"
    "                         garbage  answer with bytes that do not decode\n"
    "                         hang     keep the connection open without answering\n"
    "                         drop     drop the connection in mid-request\n"
    "                         stall    read a little of the request, then neither\n"
    "                                  read on nor answer for --hang-ms (notes\n"
    "                                  \"request N stalled\" on standard error)\n"
    "                         trickle  answer one byte every --trickle-gap-ms, the\n"
    "                                  answer then filler, for --trickle-ms in all\n"
    "                         flood    answer, then filler as fast as it is taken,\n"
    "                                  for --flood-ms or --flood-mb, whichever ends first\n"
    "                         none     answer normally\n"
    "  --no-listen          bind the port but never accept (connections are refused)\n"
    "  --hang-ms MS         how long a hanging connection stays open (default 10000)\n"
    "  --trickle-ms MS      how long a trickled answer lasts (default 20000)\n"
    "  --trickle-gap-ms MS  pause between its bytes (default 250)\n"
    "  --flood-ms MS        longest flood (default 20000)\n"
    "  --flood-mb MB        largest flood in MiB (default 64)\n"
    "  --while-exists FILE  end as soon as FILE is gone (for callers that cannot\n"
    "                       signal the process)\n"
    "  --http HOST:PORT     also serve the funnel page there (with --store WHERE and\n"
    "                       --steps A,B,C, and --by, --since, --window as for\n"
    "                       zh_collector funnel; --http-port-file FILE)\n"
    "  --quiet              JSON lines only to the file, no start-up line\n"
    "  --help               this text\n"
    "\n"
    "Events received are recorded even when the answer is a fault; a client that\n"
    "sends again after a lost answer shows up as a second line for the same log_id.\n"
    "Each line says whether the service kept the event (\"taken\": answered with\n"
    "success, trickled or flooded, closed or garbage; not when refused, hanging or\n"
    "stalled) and whether it had kept that log_id before (\"duplicate\"; the\n"
    "lines already in the --out file count).\n";

void Usage(FILE* to) {
  std::fprintf(to, kHelp, zh::settings::kCollectHost, unsigned(zh::settings::kCollectPort),
               collector::kPostgresBuiltIn
                   ? ""
                   : "\n                       (PostgreSQL is not built into this program)");
}

bool ParseListen(const std::string& text, collector::Options& options) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  options.host = text.substr(0, colon);
  char* end = nullptr;
  long port = std::strtol(text.c_str() + colon + 1, &end, 10);
  if (*end || port < 0 || port > 65535) return false;
  options.port = int(port);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "funnel") == 0) return collector::FunnelCommand(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "serve-page") == 0)
    return collector::ServePageCommand(argc, argv);
  collector::Options options;
  collector::PageOptions page;
  options.host = zh::settings::kCollectHost;
  options.port = zh::settings::kCollectPort;
  bool out_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else if (arg == "--listen" && (v = value())) {
      if (!ParseListen(v, options)) {
        std::fprintf(stderr, "zh_collector: bad --listen %s\n", v);
        return 2;
      }
    } else if (arg == "--out" && (v = value())) {
      options.out_path = v;
      out_given = true;
    } else if (arg == "--store" && (v = value())) {
      options.store = v;
    } else if (arg == "--port-file" && (v = value())) {
      options.port_file = v;
    } else if (arg == "--fault" && (v = value())) {
      if (!options.faults.Add(v)) {
        std::fprintf(stderr, "zh_collector: bad --fault %s\n", v);
        return 2;
      }
    } else if (arg == "--hang-ms" && (v = value())) {
      options.hang_ms = std::atoi(v);
    } else if (arg == "--trickle-ms" && (v = value())) {
      options.trickle_ms = std::atoi(v);
    } else if (arg == "--trickle-gap-ms" && (v = value())) {
      options.trickle_gap_ms = std::atoi(v);
    } else if (arg == "--flood-ms" && (v = value())) {
      options.flood_ms = std::atoi(v);
    } else if (arg == "--flood-mb" && (v = value())) {
      options.flood_bytes = std::atoll(v) << 20;
    } else if (arg == "--while-exists" && (v = value())) {
      options.while_exists = v;
    } else if (arg == "--no-listen") {
      options.listen = false;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (int taken =
                   collector::ParsePageOption(arg, i + 1 < argc ? argv[i + 1] : nullptr, page);
               taken != 0) {
      if (taken < 0) return 2;
      ++i;
    } else {
      std::fprintf(stderr, "zh_collector: unknown or incomplete option %s\n", arg.c_str());
      Usage(stderr);
      return 2;
    }
  }
  options.write_out = out_given || options.store.empty();
  page.store = options.store;  // the page reads the events this collector keeps
  if (!collector::StartSockets()) {
    std::fprintf(stderr, "zh_collector: the sockets library does not start\n");
    return 1;
  }
  collector::Collector service(options);
  if (!service.Open()) return 1;
  if (!page.http.empty() && !collector::StartPage(page)) return 1;
  service.Serve();
}
