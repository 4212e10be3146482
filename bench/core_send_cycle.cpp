// The plug-in's send cycle (InitSDK, SetCommonParams, Report, 10 ms, Stop)
// against the local service, beside its floor: one TCP exchange of the same
// frame with the same service plus one insert and delete in the same store.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "build_settings.h"
#include "core_bench_support.h"
#include "report/client/dovaze_client.h"
#include "report/records/stored_config.h"
#include "report/storage/request_storage.h"
#include "report/transport/endpoint.h"
#include "report/upload/uploader.h"
#include "report/wire/client_packet.h"

namespace {

dovaze::EventParams TypicalFields() {
  dovaze::EventParams p;
  for (int i = 0; i < 20; ++i) p["field_" + std::to_string(i)] = "value " + std::to_string(i);
  return p;
}

dovaze::DovazeConfig Config(const std::string& dir) {
  dovaze::DovazeConfig c;
  c.app_key = zh::settings::kAppKey;
  c.data_dir = dir;
  return c;
}

void BM_SendCycle(benchmark::State& state) {
  core_bench::Service service;
  dovaze::SetCollectPortForTesting(service.port());
  auto config = Config(service.Folder("cycle"));
  auto fields = TypicalFields();
  for (auto _ : state) {
    dovaze::InitSDK(config);
    dovaze::SetCommonParams({{"A3", "bench"}});
    dovaze::Report("bench_cycle", fields, 0);
    dovaze::PauseAtLeast(std::chrono::milliseconds(10));
    dovaze::Stop();
  }
  for (int i = 0; i < 200 && service.Events() < int(state.iterations()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (service.Events() < int(state.iterations()))
    state.SkipWithError("the service did not receive every event");
}
BENCHMARK(BM_SendCycle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

void BM_SendCycleFloor(benchmark::State& state) {
  core_bench::Service service;
  std::string dir = service.Folder("floor");
  dovaze::StoredConfig() = Config(dir);
  dovaze::RequestStorage store;
  store.Init(dir, dovaze::StoredConfig());
  auto params = dovaze::BuildEventParams("bench_cycle", TypicalFields(), 0);
  dovaze::Bytes frame;
  dovaze::BuildPacket("bench_cycle", params, frame);
  auto request = dovaze::DovazeRequest::Create("bench_cycle", frame, params);
  dovaze::TcpUploader uploader;
  for (auto _ : state) {
    std::string response;
    if (!uploader.Upload(zh::settings::kCollectHost, service.port(), frame, response,
                         dovaze::LimitsFor(true)))
      state.SkipWithError("the service did not answer");
    int64_t id = 0;
    store.RecordRequest(request, true, id);
    store.DeleteRequest(id);
  }
}
BENCHMARK(BM_SendCycleFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

}  // namespace

// No goal here: the cycle's prescribed 10 ms pause is itself many times this
// floor. The send cycle's goal is taken where the installer pays it, under
// Wine beside a floor program there (scripts/bench-installer.sh).
int main(int argc, char** argv) {
  return core_bench::RunWithRatios(
      argc, argv, {{"BM_SendCycle", "BM_SendCycleFloor", "send cycle, time", nullptr, 0}});
}
