// The plug-in's send cycle with the collection service down (connections
// refused), one call after another on one report folder so that the stored
// backlog grows by one row per call, beside its floor: open a database,
// insert one row durably, meet one refused connect, keep the row, close (at
// least as long as the call's 10 ms pause).
#include <SQLiteCpp/SQLiteCpp.h>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "build_settings.h"
#include "core_bench_support.h"
#include "report/client/dovaze_client.h"
#include "report/storage/event_json.h"
#include "report/transport/endpoint.h"
#include "report/upload/socket.h"

namespace {

using Clock = std::chrono::steady_clock;

// The send cycle's prescribed pause between Report and Stop.
constexpr double kPauseMs = 10;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// A loopback port nobody listens on: connects are refused at once.
int RefusedPort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof at;
  bind(s, reinterpret_cast<sockaddr*>(&at), len);
  getsockname(s, reinterpret_cast<sockaddr*>(&at), &len);
  ::close(s);
  return ntohs(at.sin_port);
}

dovaze::EventParams TypicalFields() {
  dovaze::EventParams p;
  for (int i = 0; i < 20; ++i) p["field_" + std::to_string(i)] = "value " + std::to_string(i);
  return p;
}

double FloorMs(const std::string& dir, int port) {
  auto params = dovaze::BuildEventParams("bench_down", TypicalFields(), 0);
  std::string json = dovaze::ParamsToJson(params);
  auto t0 = Clock::now();
  {
    SQLite::Database db(dir + "/floor.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(
        "CREATE TABLE IF NOT EXISTS dovaze_events(id INTEGER PRIMARY KEY "
        "AUTOINCREMENT,event_code TEXT,priority INTEGER,report_count INTEGER,event_time "
        "BIGINT,event_content BLOB,last_upload_failed_time INTEGER,running INTEGER)");
    SQLite::Statement ins(db,
                          "INSERT INTO dovaze_events (event_code, priority, report_count, "
                          "event_time, event_content, last_upload_failed_time, running) VALUES "
                          "('bench_down', 0, 0, 0, ?, 0, 0)");
    ins.bind(1, static_cast<const void*>(json.data()), int(json.size()));
    ins.exec();
    dovaze::TcpSocket socket;
    socket.SetNonBlocking(true);
    socket.StartConnect(htonl(INADDR_LOOPBACK), uint16_t(port));
    socket.WaitConnected(3000);
  }
  return Ms(t0);
}

void BM_ServiceDown(benchmark::State& state) {
  core_bench::Service scratch;
  int port = RefusedPort();
  dovaze::SetCollectPortForTesting(port);
  dovaze::DovazeConfig config;
  config.app_key = zh::settings::kAppKey;
  config.data_dir = scratch.Folder("down");
  std::string floor_dir = scratch.Folder("floor");
  auto fields = TypicalFields();
  const int calls = int(state.range(0));
  for (auto _ : state) {
    // The median of the floor's rounds, counted as at least the 10 ms pause
    // every plug-in call makes: a floor without it does less than a call must.
    std::vector<double> rounds;
    for (int i = 0; i < 31; ++i) rounds.push_back(FloorMs(floor_dir, port));
    std::sort(rounds.begin(), rounds.end());
    const double floor = std::max(kPauseMs, rounds[rounds.size() / 2]);
    std::vector<double> ms;
    for (int i = 0; i < calls; ++i) {
      auto t0 = Clock::now();
      dovaze::InitSDK(config);
      dovaze::SetCommonParams({{"A3", "bench"}});
      dovaze::Report("bench_down", fields, 0);
      dovaze::PauseAtLeast(std::chrono::milliseconds(10));
      dovaze::Stop();
      ms.push_back(Ms(t0));
    }
    double sum = 0;
    for (double m : ms) sum += m;
    double tail = 0;
    for (int i = calls - 10; i < calls; ++i) tail += ms[i];
    state.counters["floor_ms"] = floor;
    state.counters["call1_ms"] = ms[0];
    state.counters["call6_ms"] = ms[5];
    state.counters["call21_ms"] = ms[20];
    state.counters["last10_ms"] = tail / 10;
    state.counters["mean_ms"] = sum / calls;
    state.counters["ratio_mean"] = sum / calls / floor;
    state.counters["ratio_last10"] = tail / 10 / floor;
  }
}
BENCHMARK(BM_ServiceDown)->Arg(200)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
