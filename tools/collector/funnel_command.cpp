/*
 * Reads the command line of the funnel commands and runs them. ParsePageOption fills a PageOptions
 * one option at a time, and ParseArgs loops over it for both commands. FunnelCommand then opens
 * the store, loads the funnel and the lateness, and prints them once. ServePageCommand and
 * StartPage go through OpenPage, which binds a page server to an open store; the first serves on
 * the calling thread, the second on a detached one. The server is built on a reference to the
 * store, so the store has to outlive it.
 */
#include "funnel_command.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "funnel_query.h"
#include "funnel_report.h"
#include "listener.h"
#include "page_server.h"
#include "store.h"

namespace collector {

// Printed to standard output for --help, and to standard error after an unknown option. The limit
// of 12 steps is written out here and in ParsePageOption's message, while the check uses
// kMaxSteps, so the three change together.
const char kFunnelHelp[] =
    "Usage: zh_collector funnel --store WHERE --steps A,B,C [options]\n"
    "       zh_collector serve-page --store WHERE --steps A,B,C --http HOST:PORT [options]\n"
    "\n"
    "The install funnel over the events in the store: per step, the installer runs\n"
    "that reached it in order (an installer run is one machine's run, from the\n"
    "events' A3 and time_stamp minus time_consume; one machine's starts within a\n"
    "second of each other are one run), the conversion from the first\n"
    "step and from the previous one, the runs dropped, and the median and 90th\n"
    "percentile time to the next step; then how late events arrived (receive time\n"
    "minus event time) and the attempts they took. A run counts from the time it\n"
    "first met step A that gets it furthest; each later step is its earliest event\n"
    "not before the step before. Events without a time_stamp are left out.\n"
    "\n"
    "  --store WHERE      the events: an SQLite file or postgresql://...\n"
    "  --steps A,B,C      event codes, in order (1 to 12, each once)\n"
    "  --by FIELD         one column per value: os_ver, zarazi_version, dev_edition,\n"
    "                     oversea, or any parameter's name (its value on the run's\n"
    "                     first step; the 10 commonest values, the rest as \"(other)\")\n"
    "  --since DATE       events from DATE on, UTC: 2026-12-01 or 2026-12-01T08:00\n"
    "  --window MINUTES   a later step counts only within MINUTES of the first\n"
    "  --json             the same answers as JSON (funnel only)\n"
    "\n"
    "serve-page serves a page that shows the same answers as charts, the breakdown\n"
    "as a table, and the newest events with filters, updating every few seconds:\n"
    "  --http HOST:PORT   where the page listens (port 0 picks one); open\n"
    "                     http://HOST:PORT/ (the page's own ?steps=&by=&since=&window=\n"
    "                     override the options; /api/funnel is the JSON)\n"
    "  --port-file FILE   write the page's port to FILE once listening\n"
    "The report service shows the same page beside its listener with --http and\n"
    "--store (and --steps for the page's default funnel).\n";

namespace {

// Splits at the last colon, so "[::1]:8080" gives host "[::1]" and port 8080. "host:" needs the
// size test: strtol reads nothing there and leaves end on the terminating zero, just as after a
// good number. The host may come out empty, and is set even when the port is then refused.
bool SplitHostPort(const std::string& text, std::string& host, int& port) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  host = text.substr(0, colon);
  char* end = nullptr;
  long p = std::strtol(text.c_str() + colon + 1, &end, 10);
  if (*end || colon + 1 == text.size() || p < 0 || p > 65535) return false;
  port = int(p);
  return true;
}

// The number is written and the file closed under a ".tmp" name first, so path never names a
// half-written file. An empty path means no file was asked for. If the file cannot be opened the
// page still serves.
void WritePortFile(const std::string& path, int port) {
  if (path.empty()) return;
  std::string tmp = path + ".tmp";
  if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
    std::fprintf(f, "%d\n", port);
    std::fclose(f);
    RenameOver(tmp, path);
  }
}

// On null the reason is already on standard error, so callers just return their failure.
std::unique_ptr<EventStore> OpenStore(const std::string& where) {
  if (where.empty()) {
    std::fprintf(stderr, "zh_collector: --store is needed\n");
    return nullptr;
  }
  std::string error;
  auto store = EventStore::Open(where, error);
  if (!store) std::fprintf(stderr, "zh_collector: cannot open the store: %s\n", error.c_str());
  return store;
}

// Parses the shared options of both commands; `json` only for funnel.
bool ParseArgs(int argc, char** argv, PageOptions& options, bool* json) {
  // argv[1] is the command's own name, so options start at 2.
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kFunnelHelp, stdout);
      std::exit(0);
    }
    // A null json also marks serve-page: there --json falls through to ParsePageOption, which does
    // not know it.
    if (json && arg == "--json") {
      *json = true;
      continue;
    }
    // Only arg is renamed; the message below prints argv[i], the spelling the user typed.
    if (!json && arg == "--port-file") arg = "--http-port-file";
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    int taken = ParsePageOption(arg, value, options);
    if (taken < 0) return false;
    // ParsePageOption takes the page's options for either command, so funnel, which opens no page,
    // has to turn them down here.
    if (taken == 0 || (json && (arg == "--http" || arg == "--http-port-file"))) {
      std::fprintf(stderr, "zh_collector: unknown or incomplete option %s\n\n%s", argv[i],
                   kFunnelHelp);
      return false;
    }
    ++i;
  }
  // Checked after the loop, so the order of options does not matter.
  if (options.settings.steps.empty()) {
    std::fprintf(stderr, "zh_collector: --steps is needed\n");
    return false;
  }
  return true;
}

}  // namespace

// Returns 0 for a missing value as well as for an unknown name. The list of names guards the chain
// below, whose last else takes whatever is left as --http-port-file: a new option needs both a
// name here and a branch there.
int ParsePageOption(const std::string& arg, const char* value, PageOptions& options) {
  if (arg != "--steps" && arg != "--by" && arg != "--since" && arg != "--window" &&
      arg != "--store" && arg != "--http" && arg != "--http-port-file")
    return 0;
  if (!value) return 0;
  std::string v = value;
  auto bad = [&](const char* why) {
    std::fprintf(stderr, "zh_collector: bad %s %s: %s\n", arg.c_str(), value, why);
    return -1;
  };
  if (arg == "--steps") {
    if (!funnel::ParseSteps(v, options.settings.steps))
      return bad("event codes separated by commas, each once");
    if (options.settings.steps.size() > funnel::kMaxSteps) return bad("at most 12 steps");
  } else if (arg == "--by") {
    options.settings.by = v;
  } else if (arg == "--since") {
    if (!funnel::ParseUtc(v, options.settings.since_ms))
      return bad("a UTC date such as 2026-12-01 or 2026-12-01T08:00");
  } else if (arg == "--window") {
    char* end = nullptr;
    long long minutes = std::strtoll(value, &end, 10);
    // Zero is refused because window_ms 0 means no limit. The upper bound, 5,270,400 minutes,
    // keeps the product below far from overflow, and strtoll's clamped result for a huge number
    // fails it too. "90" becomes 5,400,000 ms.
    if (*end || v.empty() || minutes <= 0 || minutes > 10LL * 366 * 24 * 60)
      return bad("whole minutes, more than 0");
    options.settings.window_ms = minutes * 60'000;
  } else if (arg == "--store") {
    options.store = v;
  } else if (arg == "--http") {
    std::string host;
    int port = 0;
    // Checked here so that a bad address is reported with its option; the text is kept whole and
    // OpenPage splits it again.
    if (!SplitHostPort(v, host, port)) return bad("HOST:PORT");
    options.http = v;
  } else {
    options.port_file = v;
  }
  return 1;
}

// Exits with 2 for a bad command line, 1 when the store fails and 0 otherwise. Errors go to
// standard error, so standard output carries just the answer.
int FunnelCommand(int argc, char** argv) {
  PageOptions options;
  bool json = false;
  if (!ParseArgs(argc, argv, options, &json)) return 2;
  auto store = OpenStore(options.store);
  if (!store) return 1;
  funnel::Result result;
  funnel::Lateness lateness;
  std::string error;
  if (!funnel::LoadFunnel(*store, options.settings, result, error) ||
      !funnel::LoadLateness(*store, options.settings, lateness, error)) {
    std::fprintf(stderr, "zh_collector: the store: %s\n", error.c_str());
    return 1;
  }
  // With the replace handler, bytes that are not valid UTF-8 come out as U+FFFD; dump's default is
  // to throw on them.
  if (json)
    std::printf("%s\n", funnel::ToJson(options.settings, result, lateness)
                            .dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
                            .c_str());
  else
    std::fputs(funnel::ToText(options.settings, result, lateness).c_str(), stdout);
  return 0;
}

namespace {

// Hands the store back through the parameter because the page refers to it: the caller must keep
// it for as long as the page.
std::unique_ptr<PageServer> OpenPage(const PageOptions& options,
                                     std::unique_ptr<EventStore>& store) {
  std::string host;
  int port = 0;
  if (!SplitHostPort(options.http, host, port)) {
    std::fprintf(stderr, "zh_collector: --http HOST:PORT is needed for the page\n");
    return nullptr;
  }
  store = OpenStore(options.store);
  if (!store) return nullptr;
  auto page = std::make_unique<PageServer>(*store, options.settings);
  if (!page->Open(host, port)) return nullptr;
  std::fprintf(stderr, "zh_collector: funnel page on http://%s:%d/\n", host.c_str(), page->port());
  // Written only after Open succeeded, with the port the page reports, since the port asked for
  // may be 0.
  WritePortFile(options.port_file, page->port());
  return page;
}

}  // namespace

int ServePageCommand(int argc, char** argv) {
  PageOptions options;
  if (!ParseArgs(argc, argv, options, nullptr)) return 2;
  if (!StartSockets()) return 1;
  // Declared before page, so it is destroyed after it.
  std::unique_ptr<EventStore> store;
  auto page = OpenPage(options, store);
  if (!page) return 1;
  page->Serve();
  return 0;
}

bool StartPage(const PageOptions& options) {
  // Both live as long as the process: the page's thread serves until it ends.
  auto* store = new std::unique_ptr<EventStore>;
  auto page = OpenPage(options, *store);
  if (!page) return false;
  // The address is bound before the thread starts, so a failure still reaches the caller as false.
  // release() gives up ownership: nothing deletes the server while the thread uses it.
  std::thread([server = page.release()] { server->Serve(); }).detach();
  return true;
}

}  // namespace collector
