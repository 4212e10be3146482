/*
 * Runs the collector as a child process on POSIX systems, with its pid as the handle and 0 for a
 * failed start.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "collector_fixture.h"

extern char** environ;

namespace testing_collector {

std::string CollectorBinary() {
  return std::string(ZH_BINARY_DIR) + "/tools/collector/zh_collector";
}

long long SpawnCollector(const std::vector<std::string>& argv) {
  std::vector<char*> raw;
  // The pointers borrow argv's strings, which outlive the spawn call.
  for (const auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
  raw.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0) return 0;
  return pid;
}

void EndCollector(long long process) {
  kill(pid_t(process), SIGTERM);
  int status = 0;
  // Waiting reaps the child and ensures it has stopped writing before its directory is removed.
  waitpid(pid_t(process), &status, 0);
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace testing_collector
