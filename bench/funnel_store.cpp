// The install funnel over 1,000,000 stored events (SQLite), beside its floor:
// the same SQL query run directly on the database with the sqlite3 library,
// every row stepped and its columns read, nothing else. The funnel adds
// handing the rows over and working the figures out; the goal is at most 2x
// the floor, as a ratio of medians over repetitions. The data set is
// zh_funnel_data's, made once and kept in the build folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "funnel_query.h"
#include "store.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long long kRuns = 285'000;  // about 1,000,000 events

std::string BuildDir() {
  char exe[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  return std::filesystem::path(std::string(exe, n > 0 ? size_t(n) : 0)).parent_path().parent_path();
}

long long Count(const std::string& db) {
  sqlite3* h = nullptr;
  long long count = -1;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT count(*) FROM events", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      count = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
  return count;
}

const std::string& DataSet() {
  static const std::string db = [] {
    std::string dir = BuildDir();
    std::string path = dir + "/bench/funnel_1m.db";
    if (Count(path) < 1'000'000) {
      std::filesystem::remove(path);
      std::filesystem::remove(path + "-wal");
      std::filesystem::remove(path + "-shm");
      std::string cmd = "'" + dir + "/tools/collector/zh_funnel_data' --store '" + path +
                        "' --runs " + std::to_string(kRuns) + " >/dev/null";
      std::fprintf(stderr, "making the data set (once): %s\n", cmd.c_str());
      if (std::system(cmd.c_str()) != 0) std::abort();
    }
    // Folded back into the database file: neither side reads the WAL.
    sqlite3* h = nullptr;
    sqlite3_open(path.c_str(), &h);
    sqlite3_exec(h, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    return path;
  }();
  return db;
}

collector::funnel::Settings StepsOf(const std::string& by) {
  collector::funnel::Settings s;
  s.steps = {"setup_start", "setup_download", "setup_install", "setup_finish"};
  s.by = by;
  return s;
}

// The floor: the funnel's own SQL, stepped through by the sqlite3 library.
double FloorMs(const collector::funnel::Settings& settings, long long& rows) {
  std::string sql;
  std::vector<std::string> params;
  collector::funnel::FunnelQuery("sqlite", settings, sql, params);
  auto t0 = Clock::now();
  sqlite3* h = nullptr;
  sqlite3_open_v2(DataSet().c_str(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
  for (size_t i = 0; i < params.size(); ++i)
    sqlite3_bind_text(st, int(i) + 1, params[i].c_str(), -1, SQLITE_STATIC);
  rows = 0;
  size_t bytes = 0;
  const int columns = sqlite3_column_count(st);
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++rows;
    for (int c = 0; c < columns; ++c) {
      sqlite3_column_text(st, c);
      bytes += size_t(sqlite3_column_bytes(st, c));
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(h);
  benchmark::DoNotOptimize(bytes);
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each repetition runs the floor and the funnel, in turns first, on a warm
// page cache; the medians of each are compared, so that a repetition slowed
// by other work on the machine moves neither figure.
void Funnel(benchmark::State& state, const std::string& by) {
  const auto settings = StepsOf(by);
  std::string error;
  std::vector<double> funnel_ms, floor_ms;
  long long rows = 0;
  FloorMs(settings, rows);  // both then read from a warm page cache
  for (auto _ : state) {
    const bool floor_first = funnel_ms.size() % 2 == 0;
    if (floor_first) {
      state.PauseTiming();
      floor_ms.push_back(FloorMs(settings, rows));
      state.ResumeTiming();
    }
    auto t0 = Clock::now();
    // The whole command's work: open the store, query, work the figures out.
    auto store = collector::EventStore::Open(DataSet(), error);
    collector::funnel::Result result;
    if (!store || !collector::funnel::LoadFunnel(*store, settings, result, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    funnel_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    benchmark::DoNotOptimize(result.steps.back().reached);
    if (!floor_first) {
      state.PauseTiming();
      floor_ms.push_back(FloorMs(settings, rows));
      state.ResumeTiming();
    }
  }
  const double funnel = Median(funnel_ms), floor = Median(floor_ms);
  state.counters["rows"] = double(rows);
  state.counters["funnel_ms"] = funnel;
  state.counters["floor_ms"] = floor;
  state.counters["ratio"] = funnel / floor;
  state.counters["goal_at_most"] = 2.0;
  std::printf(
      "funnel%s over %lld rows of %lld events: %.0f ms; the same query alone: %.0f ms; "
      "ratio %.2fx (goal: at most 2x; medians of %zu)\n",
      by.empty() ? "" : (" by " + by).c_str(), rows, Count(DataSet()), funnel, floor,
      funnel / floor, funnel_ms.size());
}

constexpr int kRepetitions = 11;

void BM_Funnel1M(benchmark::State& state) { Funnel(state, ""); }
BENCHMARK(BM_Funnel1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRepetitions);

void BM_Funnel1MByOs(benchmark::State& state) { Funnel(state, "os_ver"); }
BENCHMARK(BM_Funnel1MByOs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRepetitions);

void BM_Funnel1MByChannel(benchmark::State& state) { Funnel(state, "channel"); }
BENCHMARK(BM_Funnel1MByChannel)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kRepetitions);

}  // namespace
BENCHMARK_MAIN();
