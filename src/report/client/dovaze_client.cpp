#include "report/client/dovaze_client.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "build_settings.h"
#include "report/base/module_pin.h"
#include "report/client_log/log.h"
#include "report/device/seq_id_generator.h"
#include "report/records/stored_config.h"
#include "report/transport/transport_mgr.h"
#include "report/wire/client_packet.h"

namespace dovaze {

namespace {

EventParams g_common;
std::atomic<uint64_t> g_seq{0};
std::atomic<bool> g_transport_used{false};

constexpr int kBuildAttempts = 3;
// A later build differs from the first by a few digits and the sealing's
// small variance: far more than that below the bound needs no second build.
constexpr size_t kQuickFitMargin = 2048;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::string DeviceIdText(const unsigned char (&id)[16]) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : id) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

const EventParams& CommonParams() { return g_common; }

void PrepareDeviceId() {
  unsigned char id[16] = {};
  ZUZedOZ::CSeqIDGenerator().GetDeviceId(id);
}

void InitSDK(const DovazeConfig& config, const std::function<void()>& meanwhile) {
  // A run its caller never stopped ends first: its threads read the
  // configuration written here.
  TransportMgr::Instance().Stop();
  DovazeConfig next = config;
  if (config.debug) next.app_key = zh::settings::kDebugAppKey;
  DovazeConfig& stored = StoredConfig();
  // Uploads of the last run may still be under way in the background, and
  // read it: they end first when it changes. A send cycle gives the same
  // configuration each time.
  if (!(stored == next)) {
    TransportMgr::Instance().Quiesce();
    stored = next;
  }
  g_transport_used = true;
  TransportMgr::Instance().Start(meanwhile);
  LOG_INFO("DovazeClient::InitSDK")
      << "sdk init debug:" << (config.debug ? "true" : "false") << ", db path:" << config.data_dir;
}

void SetCommonParams(const EventParams& fields) {
  for (const auto& [key, value] : fields) g_common[key] = NormalizeUtf8(value);
  std::string device_id;
  auto given = fields.find("A3");
  if (given != fields.end()) {
    device_id = given->second;
  } else {
    unsigned char id[16] = {};
    ZUZedOZ::CSeqIDGenerator().GetDeviceId(id);
    device_id = DeviceIdText(id);
    g_common["A3"] = device_id;
  }
  LOG_INFO("DovazeClient::SetCommonParams") << "Live Debug Device Id: " << device_id;
}

EventParams BuildEventParams(const std::string& event_code, const EventParams& params,
                             int64_t event_time) {
  EventParams built;
  for (const auto& [key, value] : params) built[key] = NormalizeUtf8(value);
  for (const auto& [key, value] : g_common) built[key] = value;
  built["event_time"] = std::to_string(event_time);
  built["event_code"] = event_code;
  built["seq"] = std::to_string(g_seq.fetch_add(1));
  built["log_version"] = "1.1.1.7";
  built["log_id"] = MakeUuidText();
  built["report_count"] = "0";
  return built;
}

ReportOutcome Report(const std::string& event_code, const EventParams& params, int32_t priority) {
  ReportOutcome outcome;
  int64_t event_time = NowMs();
  EventParams built = BuildEventParams(event_code, params, event_time);
  outcome.left_out = ParamsLeftOut(built);
  for (const auto& p : outcome.left_out)
    MINILIB_LOG(::minilib::kLevelWarn, "DovazeClient::Report")
        << "parameter left out, longer than " << unsigned(kMaxParamKeyLength) << " / "
        << unsigned(kMaxParamValueLength) << " bytes: " << p.key << " (key "
        << unsigned(p.key_bytes) << " bytes, value " << unsigned(p.value_bytes) << " bytes)";
  const DovazeConfig& config = StoredConfig();
  const size_t fields_bytes =
      config.app_key.size() + config.extra_text_1.size() + config.extra_text_3.size();
  if (FrameSizeBound(event_code, built, fields_bytes) + kQuickFitMargin <= kLargestEventFrame) {
    // Fits every build whatever the sealing gives: the packet is built, with
    // the time a build here would have given it, by the pool thread that
    // uploads it, off the installer's thread (the sealing was a third of what
    // a send cycle did there besides its pause).
    auto request = DovazeRequest::Create(event_code, Bytes(), std::move(built));
    request->priority = priority;
    request->event_time = event_time;
    request->packet_time_ms = PacketTimeNow();
    TransportMgr::Instance().Enqueue(request);
    outcome.queued = true;
    return outcome;
  }
  Bytes content;
  bool made = false;
  for (int attempt = 0; attempt < kBuildAttempts && !made; ++attempt)
    made = BuildPacket(event_code, built, content);
  // Far below the bound a later build cannot reach it: one build is enough.
  if (!made || content.size() + kQuickFitMargin > kLargestEventFrame) {
    outcome.sizing = SizeEvent(event_code, built);
    if (!outcome.sizing.fits && outcome.sizing.longest_frame != 0) {
      outcome.too_large = true;
      MINILIB_LOG(::minilib::kLevelWarn, "DovazeClient::Report")
          << "event too large to send, not stored: " << event_code << ", "
          << unsigned(outcome.sizing.longest_frame) << " bytes framed, at most "
          << unsigned(kLargestEventFrame)
          << "; largest parameters: " << DescribeLargest(outcome.sizing.largest);
      return outcome;
    }
  }
  if (!made) {
    LOG_ERROR("DovazeClient::Report") << "MakeDovazeRequest FAILED. event_code: " << event_code;
    return outcome;
  }
  auto request = DovazeRequest::Create(event_code, std::move(content), std::move(built));
  request->priority = priority;
  request->event_time = event_time;
  TransportMgr::Instance().Enqueue(request);
  outcome.queued = true;
  return outcome;
}

void PauseAtLeast(std::chrono::milliseconds span) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + span;
  // Most of it asleep; the last millisecond, which a sleep overshoots, given
  // away a slice at a time until the clock has passed the end.
  constexpr auto kTail = std::chrono::milliseconds(1);
  if (span > kTail) std::this_thread::sleep_for(span - kTail);
  while (Clock::now() < until) std::this_thread::yield();
}

void Stop() { TransportMgr::Instance().Stop(); }

void FinishBackground() {
  if (g_transport_used) TransportMgr::Instance().FinishBackground();
}

void AbandonThreads() {
  if (g_transport_used) TransportMgr::Instance().Abandon();
}

void CloseStore() {
  if (g_transport_used) TransportMgr::Instance().CloseStore();
}

void Shutdown() {
  if (g_transport_used) {
    Stop();
    // The last call's stored rows are still being sent: as many as its stop
    // wait allows, as the call would have sent them itself.
    TransportMgr::Instance().FinishBackground();
    CloseStore();
    TransportMgr::Instance().EndThreads();
  }
  minilib::StopProcessLogger();
  ReleaseModulePin();
}

}  // namespace dovaze
