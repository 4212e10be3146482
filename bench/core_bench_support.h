#pragma once
// A local collection service and a scratch folder for the report client benchmarks.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
    // Without the service every figure would measure failures: stop here.
    if (port_ == 0) {
      std::fprintf(stderr, "the collection service did not start: %s\n", binary.c_str());
      std::exit(2);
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
  // Events the service has written out so far.
  int Events() const {
    std::ifstream in(dir_ / "events.jsonl");
    int n = 0;
    for (std::string line; std::getline(in, line);) n += !line.empty();
    return n;
  }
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

// Prints, after the runs, each figure beside its floor from the same run as
// a ratio. A figure is the median over repetitions when there are several;
// it is a counter when one is named, else the real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Pair {
    const char* ours;
    const char* floor;
    const char* what;
    const char* counter;  // nullptr: time per iteration (lower is better)
    double goal;          // time: ratio <= goal; counter: ratio >= goal; 0: none
  };
  explicit RatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type != Run::RT_Iteration && !median) continue;
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      Figures& f = figures_[name];
      if (f.median && !median) continue;
      f.median = median;
      f.time = r.GetAdjustedRealTime();
      f.unit = benchmark::GetTimeUnitString(r.time_unit);
      for (const auto& [key, counter] : r.counters) f.counters[key] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // False when a figure is missing (its run failed).
  bool PrintRatios() const {
    bool all = true;
    std::printf("\nratio ours/floor, each floor measured in this run:\n");
    for (const auto& p : pairs_) {
      double o = 0, f = 0;
      const char* unit = "";
      if (!Value(p.ours, p.counter, o, unit) || !Value(p.floor, p.counter, f, unit) || f <= 0) {
        std::printf("  %-40s no figure (a run failed)\n", p.what);
        all = false;
        continue;
      }
      const double ratio = o / f;
      if (p.goal <= 0) {
        std::printf("  %-30s %10.1f %-2s floor %10.1f %-2s ratio %5.2f\n", p.what, o, unit, f, unit,
                    ratio);
        continue;
      }
      const bool met = p.counter ? ratio >= p.goal : ratio <= p.goal;
      std::printf("  %-30s %10.1f %-2s floor %10.1f %-2s ratio %5.2f  (goal %s %.2f)%s\n", p.what,
                  o, unit, f, unit, ratio, p.counter ? ">=" : "<=", p.goal, met ? "" : "  MISSED");
    }
    return all;
  }

 private:
  struct Figures {
    double time = 0;
    const char* unit = "";
    bool median = false;
    std::map<std::string, double> counters;
  };
  bool Value(const std::string& name, const char* counter, double& v, const char*& unit) const {
    auto it = figures_.find(name);
    if (it == figures_.end()) return false;
    if (!counter) {
      v = it->second.time;
      unit = it->second.unit;
      return true;
    }
    auto c = it->second.counters.find(counter);
    if (c == it->second.counters.end()) return false;
    v = c->second;
    return true;
  }
  std::vector<Pair> pairs_;
  std::map<std::string, Figures> figures_;
};

// main() of a benchmark program that prints ratios; exit status 1 when a run
// failed, so that scripts/bench.sh fails loudly.
// default_repetitions applies unless the command line names its own; several
// repetitions are interleaved at random, so that a change in the machine's
// load during the run falls on figures and floors alike.
inline int RunWithRatios(int argc, char** argv, std::vector<RatioReporter::Pair> pairs,
                         int default_repetitions = 1) {
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=" + std::to_string(default_repetitions);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  bool named = false;
  for (char* a : args) named = named || std::string(a).rfind("--benchmark_repetitions", 0) == 0;
  if (!named) args.push_back(repetitions.data());
  if (!named && default_repetitions > 1) args.push_back(interleave.data());
  argc = int(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool ok = reporter.PrintRatios();
  benchmark::Shutdown();
  return ok ? 0 : 1;
}

inline double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace core_bench
