#pragma once
// Other installers on the machine, as processes: the report client's own
// command-line driver, started together.
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace report_testing {

inline std::string ReportRun() {
  return std::string(ZH_BINARY_DIR) + "/tools/collector/zh_report_run";
}

// zh_report_run reporting events to the service on port from the store in
// dir, with the stop wait given.
inline std::vector<std::string> ReportArgs(const std::string& dir, int port, int events,
                                           int stop_wait_ms) {
  return {ReportRun(),
          "--data-dir",
          dir,
          "--port",
          std::to_string(port),
          "--events",
          std::to_string(events),
          "--stop-wait",
          std::to_string(stop_wait_ms)};
}

// Starts every program at once, then waits for all; true when all exit 0.
inline bool RunTogether(const std::vector<std::vector<std::string>>& programs) {
  std::vector<pid_t> pids;
  for (auto argv : programs) {
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0) return false;
    pids.push_back(pid);
  }
  bool ok = true;
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

}  // namespace report_testing
