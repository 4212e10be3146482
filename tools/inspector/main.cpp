// zh_inspect: lists the report requests waiting in a report database.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "build_settings.h"
#include "queue.h"
#include "report/storage/request_storage.h"
#include "report_dir.h"

namespace {

// A printf format for Usage: the two %s take the database's file name and then the report folder,
// and a literal percent sign would have to be written twice.
const char kHelp[] =
    "Usage: zh_inspect [--params ID] [--now SECONDS] [DATABASE]\n"
    "Lists every report request waiting in a ZaraziHelper report database: event\n"
    "code, priority, attempts in this run of the report client (every start of it\n"
    "sets them to 0), last failure (UTC, kept across runs) and whether the retry\n"
    "back-off lets a running client load it now or from when. The database is\n"
    "opened read-only and never changed.\n"
    "\n"
    "  DATABASE       the sv_<app key>_05.db file (default: %s in the current\n"
    "                 user's report folder, %s)\n"
    "  --params ID    also print the stored parameters of row ID\n"
    "  --now SECONDS  judge the back-off at this time (seconds since 1970)\n"
    "  --version      the tool's version\n"
    "\n"
    "Exit status: 0 listed, 1 the database cannot be read, 2 bad arguments.\n";

void Usage(FILE* to) {
  std::string file = dovaze::DatabaseFileName(zh::settings::kAppKey);
  std::string dir = inspector::DefaultReportDir();
  std::fprintf(to, kHelp, file.c_str(), dir.c_str());
}

// strtoll leaves end at the first character it can't use, so 12x stops at x and is refused; an
// empty text is caught by *text. out is written even when the result is false.
bool ParseInt(const char* text, long long& out) {
  char* end = nullptr;
  out = std::strtoll(text, &end, 10);
  return *text && !*end;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  // -1 means that no row was asked for. A negative --params value has the same effect, since the
  // check further down is params_id >= 0.
  long long params_id = -1;
  long long now = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("zh_inspect %s\n", zh::settings::kVersion);
      return 0;
    } else if ((arg == "--params" || arg == "--now") && i + 1 < argc) {
      // The conditional picks the variable that ParseInt fills. An option at the end of the line,
      // with no value after it, fails the i + 1 < argc test above and ends in the usage text with
      // status 2.
      if (!ParseInt(argv[++i], arg == "--params" ? params_id : now)) {
        std::fprintf(stderr, "zh_inspect: %s needs a number\n", arg.c_str());
        return 2;
      }
    } else if (!arg.empty() && arg[0] != '-' && path.empty()) {
      path = arg;
    } else {
      Usage(stderr);
      return 2;
    }
  }
  if (path.empty())
    path = inspector::DefaultReportDir() + dovaze::DatabaseFileName(zh::settings::kAppKey);

  std::string error;
  auto rows = inspector::ReadRows(path, error);
  if (!rows) {
    std::fprintf(stderr, "zh_inspect: cannot read %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  std::printf("database: %s (read-only)\n%s", path.c_str(),
              inspector::FormatRows(*rows, now).c_str());
  // The table is already printed at this point, so an unknown id still leaves the full listing on
  // stdout before the message and status 1.
  if (params_id >= 0) {
    for (const auto& r : *rows) {
      if (r.id == params_id) {
        std::printf("\nparameters of row %lld (%s):\n%s", params_id, r.event_code.c_str(),
                    inspector::FormatParams(r).c_str());
        return 0;
      }
    }
    std::fprintf(stderr, "zh_inspect: no row %lld\n", params_id);
    return 1;
  }
  return 0;
}
