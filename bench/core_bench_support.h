#pragma once
// A local collection service and a scratch folder for the report client benchmarks.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace core_bench {

class Service {
 public:
  Service() {
    dir_ = std::filesystem::temp_directory_path() /
           ("zhcore-bench-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    char exe[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string self(exe, n > 0 ? size_t(n) : 0);
    std::string binary =
        std::filesystem::path(self).parent_path().parent_path() / "tools/collector/zh_collector";
    std::vector<std::string> args = {binary,
                                     "--listen",
                                     "127.0.0.1:0",
                                     "--port-file",
                                     Port(),
                                     "--out",
                                     (dir_ / "events.jsonl").string(),
                                     "--quiet"};
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    if (posix_spawn(&pid_, raw[0], nullptr, nullptr, raw.data(), environ) != 0) pid_ = 0;
    for (int i = 0; pid_ && i < 4000 && port_ == 0; ++i) {
      std::ifstream in(Port());
      if (!(in >> port_)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~Service() {
    if (pid_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  int port() const { return port_; }
  std::string Folder(const std::string& name) const {
    auto p = dir_ / name;
    std::filesystem::create_directories(p);
    return p.string();
  }

 private:
  std::string Port() const { return (dir_ / "port").string(); }
  static inline int counter_ = 0;
  std::filesystem::path dir_;
  pid_t pid_ = 0;
  int port_ = 0;
};

inline double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace core_bench
