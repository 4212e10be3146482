// zh_report_run: one run of the report client in a process of its own, as an
// installer would make it. Used by the tests and the benchmarks.
#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "build_settings.h"
#include "report/base/path_join.h"
#include "report/client/dovaze_client.h"
#include "report/client_log/log.h"
#include "report/storage/request_storage.h"
#include "report/transport/endpoint.h"
#include "report/transport/transport_mgr.h"

namespace {

const char kHelp[] =
    "Usage: zh_report_run [options]\n"
    "Runs the report client once: InitSDK, SetCommonParams, Report each event, a\n"
    "10 ms pause, Stop.\n"
    "  --data-dir DIR     report directory (database and client log)\n"
    "  --port PORT        collection service port on the build's host\n"
    "  --events N         events to report (default 1); priorities alternate 0, 1\n"
    "  --machine TEXT     the device id sent as \"A3\" (default zh_report_run)\n"
    "  --stop-wait MS     stop_wait_ms (default 1000)\n"
    "  --until-empty      stay started until the store holds no row\n"
    "  --log-only         write one client log line (beside this program) and end\n";

// Gives -1 for any failure, such as a missing database, so that 0 means a store that was read and
// found empty. Opening read-only also keeps the check from creating the file.
int64_t Rows(const std::string& dir) {
  try {
    SQLite::Database db(dovaze::JoinPath(dir, dovaze::DatabaseFileName(zh::settings::kAppKey)),
                        SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT COUNT(*) FROM dovaze_events").getInt64();
  } catch (const std::exception&) {
    return -1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  dovaze::DovazeConfig config;
  config.app_key = zh::settings::kAppKey;
  int events = 1;
  bool until_empty = false;
  std::string machine = "zh_report_run";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Null for the last argument, so an option that lacks its value matches no branch and ends in
    // the help text with status 2.
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--data-dir" && v) {
      // The extra step of i passes over the value, which is taken as it stands even if it begins
      // with dashes.
      config.data_dir = v, ++i;
    } else if (arg == "--port" && v) {
      dovaze::SetCollectPortForTesting(std::atoi(v)), ++i;
    } else if (arg == "--events" && v) {
      // Text that is not a number becomes 0, and then no event is reported.
      events = std::atoi(v), ++i;
    } else if (arg == "--machine" && v) {
      machine = v, ++i;
    } else if (arg == "--stop-wait" && v) {
      config.stop_wait_ms = std::atoi(v), ++i;
    } else if (arg == "--until-empty") {
      until_empty = true;
    } else if (arg == "--log-only") {
      // Ends before InitSDK, so nothing is reported and the options after this one are not read.
      LOG_INFO("zh_report_run") << "log only";
      return 0;
    } else {
      std::fputs(kHelp, arg == "--help" ? stdout : stderr);
      return arg == "--help" ? 0 : 2;
    }
  }
  dovaze::InitSDK(config);
  dovaze::SetCommonParams({{"A3", machine}});
  // With --events 3, n runs 0, 1, 2 and the priority 0, 1, 0; the priority also travels as text in
  // "prio", so a receiver can see it.
  for (int i = 0; i < events; ++i)
    dovaze::Report("report_run", {{"n", std::to_string(i)}, {"prio", std::to_string(i % 2)}},
                   i % 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Looking into the database while the worker writes would make its writes
  // fail (the store has no busy time-out): wait on the transport instead.
  for (int waited = 0; until_empty && !dovaze::TransportMgr::Instance().Idle() && waited < 600000;
       waited += 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The wait above can also end by giving up, after 120000 sleeps of 5 ms, about ten minutes, so
  // rows may remain here.
  dovaze::Stop();
  dovaze::FinishBackground();
  // Counted only after the client has been stopped, for the reason given at the wait. The exit
  // status is 0 whatever the count, so a caller must read this line to learn whether rows remain,
  // or -1 if the database could not be read.
  if (until_empty) std::printf("rows left: %lld\n", static_cast<long long>(Rows(config.data_dir)));
  return 0;
}
