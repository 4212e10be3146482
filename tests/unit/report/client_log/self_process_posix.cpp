/*
 * Runs the current executable again as a child and polls until it ends. WaitSelf takes the pid
 * that StartSelf returned and also reaps the child, so one pid is good for one wait.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include "self_process.h"

extern char** environ;

namespace client_log_testing {

long long StartSelf(const std::string& filter, const std::string& name, const std::string& value) {
  char exe[PATH_MAX];
  // readlink writes no terminator, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return 0;
  exe[n] = '\0';
  std::string brief = "--gtest_brief=1", only = "--gtest_filter=" + filter;
  char* argv[] = {exe, brief.data(), only.data(), nullptr};
  std::string assignment = name + "=" + value;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(assignment.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, exe, nullptr, nullptr, argv, env.data()) != 0) return 0;
  return pid;
}

int WaitSelf(long long process, int seconds) {
  if (process <= 0) return -1;
  const pid_t pid = pid_t(process);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (got < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // SIGKILL cannot be caught or ignored, so the blocking waitpid below soon returns; it is needed
  // to leave no zombie behind.
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

}  // namespace client_log_testing
