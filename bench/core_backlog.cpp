// Delivering rows an earlier run left: 10,000 by one run that stays started
// until the store is empty, beside a floor that deletes the same rows one per
// transaction in a store on the same disk; and how many plug-in send cycles
// clear 100.
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

#include "build_settings.h"
#include "core_bench_support.h"
#include "report/base/path_join.h"
#include "report/client/dovaze_client.h"
#include "report/records/stored_config.h"
#include "report/storage/event_json.h"
#include "report/storage/request_storage.h"
#include "report/transport/endpoint.h"
#include "report/transport/transport_mgr.h"

namespace {

// Fills a report store with rows written directly through SQLite, then measures how the report
// client, or a bare delete loop, empties it. LeaveBacklog lets RequestStorage set up the database
// and then adds the rows; the client is started on the same folder and sends to the local service
// whose port was set beforehand. Rows counts what is left once the client has stopped and its
// background work is finished, and that count decides whether a delivery run is valid.
dovaze::DovazeConfig Config(const std::string& dir) {
  dovaze::DovazeConfig c;
  c.app_key = zh::settings::kAppKey;
  c.data_dir = dir;
  return c;
}

// The file name is derived from the same app key as in Config, so the direct SQLite connections
// and the client work on one file.
std::string Db(const std::string& dir) {
  return dovaze::JoinPath(dir, dovaze::DatabaseFileName(zh::settings::kAppKey));
}

// Rows as an earlier, undelivered run leaves them (one transaction: fast).
void LeaveBacklog(const std::string& dir, int rows) {
  dovaze::StoredConfig() = Config(dir);
  { dovaze::RequestStorage().Init(dir, dovaze::StoredConfig()); }
  // Opened without the create flag: Init above must already have made the file and its table, and
  // its storage object is gone by now.
  SQLite::Database db(Db(dir), SQLite::OPEN_READWRITE);
  SQLite::Transaction t(db);
  for (int i = 0; i < rows; ++i) {
    auto params = dovaze::BuildEventParams("backlog", {{"n", std::to_string(i)}}, 0);
    std::string json = dovaze::ParamsToJson(params);
    SQLite::Statement ins(db,
                          "INSERT INTO dovaze_events (event_code, priority, report_count, "
                          "event_time, event_content, last_upload_failed_time, running) VALUES "
                          "('backlog', 0, 3, 0, ?, 0, 0)");
    // The pointer and length bind the JSON as a blob, not as text.
    ins.bind(1, static_cast<const void*>(json.data()), int(json.size()));
    ins.exec();
  }
  t.commit();
}

int64_t Rows(const std::string& dir) {
  SQLite::Database db(Db(dir), SQLite::OPEN_READONLY);
  return db.execAndGet("SELECT COUNT(*) FROM dovaze_events").getInt64();
}

// The floor: the same backlog deleted one row per transaction by a plain
// connection (default settings), nothing sent.
double FloorRowsPerSecond(const std::string& dir, int rows) {
  LeaveBacklog(dir, rows);
  SQLite::Database db(Db(dir), SQLite::OPEN_READWRITE);
  // The ids are collected and the query is closed before the first delete, so no read is open on
  // the table while rows go.
  std::vector<int64_t> ids;
  {
    SQLite::Statement q(db, "SELECT id FROM dovaze_events");
    while (q.executeStep()) ids.push_back(q.getColumn(0).getInt64());
  }
  auto t0 = std::chrono::steady_clock::now();
  // Outside an explicit transaction each DELETE commits by itself, which is the cost this floor is
  // meant to show.
  for (int64_t id : ids) db.exec("DELETE FROM dovaze_events WHERE id=" + std::to_string(id));
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return double(ids.size()) / secs;
}

void BM_Backlog10000(benchmark::State& state) {
  core_bench::Service service;
  // Set before InitSDK, so that the client sends to the local service from its first connection.
  dovaze::SetCollectPortForTesting(service.port());
  for (auto _ : state) {
    state.PauseTiming();
    // Measured right before the delivery, with the timer paused, for the ratio counter below; the
    // ratio main prints uses BM_Backlog10000Floor instead.
    double floor = FloorRowsPerSecond(service.Folder("floor"), 10000);
    std::string dir = service.Folder("backlog" + std::to_string(state.iterations()));
    LeaveBacklog(dir, 10000);
    // Counts the CPU time of this process only, so the service's own work is not included.
    double cpu0 = core_bench::CpuSeconds();
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    dovaze::InitSDK(Config(dir));
    // Polling every 2 ms can add about that much to the time, little beside a run of 10,000 rows.
    while (!dovaze::TransportMgr::Instance().Idle())
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    dovaze::Stop();
    // Background work must be over before Rows counts below, and its time belongs to the delivery.
    dovaze::FinishBackground();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    const int64_t left = Rows(dir);
    state.counters["rows_per_s"] = double(10000 - left) / secs;
    state.counters["floor_rows_per_s"] = floor;
    // With no rows left after 5 s that is 2000 rows/s; beside a floor of 2500 the ratio is 0.8.
    state.counters["ratio"] = double(10000 - left) / secs / floor;
    state.counters["cpu_s"] = core_bench::CpuSeconds() - cpu0;
    state.counters["rows_left"] = double(left);
    if (left != 0) state.SkipWithError("rows left undelivered");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Backlog10000)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The floor: each stored row deleted in a transaction of its own.
void BM_Backlog10000Floor(benchmark::State& state) {
  // Used only for its scratch folder here; nothing is sent to it.
  core_bench::Service service;
  for (auto _ : state) {
    state.PauseTiming();
    std::string dir = service.Folder("floor" + std::to_string(state.iterations()));
    LeaveBacklog(dir, 10000);
    state.ResumeTiming();
    // Unlike FloorRowsPerSecond, this time includes opening the database, reading the ids and
    // closing it again, as the delivery run also has to open its store.
    auto t0 = std::chrono::steady_clock::now();
    {
      SQLite::Database db(Db(dir), SQLite::OPEN_READWRITE);
      std::vector<int64_t> ids;
      SQLite::Statement all(db, "SELECT id FROM dovaze_events");
      while (all.executeStep()) ids.push_back(all.getColumn(0).getInt64());
      for (int64_t id : ids) db.exec("DELETE FROM dovaze_events WHERE id=" + std::to_string(id));
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    state.counters["rows_per_s"] = double(10000 - Rows(dir)) / secs;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Backlog10000Floor)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_CyclesToClear100(benchmark::State& state) {
  core_bench::Service service;
  dovaze::SetCollectPortForTesting(service.port());
  for (auto _ : state) {
    std::string dir = service.Folder("clear100");
    LeaveBacklog(dir, 100);
    int cycles = 0;
    // The count is taken before each cycle, so an empty store ends the loop at once; the limit of
    // 1000 keeps a backlog that never clears from running forever.
    while (Rows(dir) > 0 && cycles < 1000) {
      dovaze::InitSDK(Config(dir));
      dovaze::SetCommonParams({{"A3", "bench"}});
      // Every cycle also reports an event of its own, so the client has more to deliver than the
      // 100 old rows.
      dovaze::Report("bench_cycle", {}, 0);
      dovaze::PauseAtLeast(std::chrono::milliseconds(10));
      dovaze::Stop();
      // Without this, work left from one cycle could overlap the next count or the next InitSDK.
      dovaze::FinishBackground();
      ++cycles;
    }
    state.counters["cycles"] = cycles;
    // Tests the rows, not the cycle count, since the 1000th cycle may be the one that clears the
    // store.
    if (Rows(dir) > 0) state.SkipWithError("1000 cycles did not clear the backlog");
  }
}
BENCHMARK(BM_CyclesToClear100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

// The goal holds from 0.9 up, for example 1800 rows/s against 2000. BM_CyclesToClear100 has no
// floor and is in no pair, so it only appears among the ordinary results.
int main(int argc, char** argv) {
  return core_bench::RunWithRatios(
      argc, argv,
      {{"BM_Backlog10000", "BM_Backlog10000Floor", "backlog delivery, rows/s", "rows_per_s", 0.9}});
}
