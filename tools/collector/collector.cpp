#include "collector.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include "listener.h"
#include "report/service/service_side.h"
#include "store.h"

namespace collector {

namespace {

constexpr size_t kMaxRequestBytes = 1 << 20;
constexpr int kReceiveTimeoutSec = 10;

void SendAll(Socket fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    long n = Send(fd, bytes.data() + sent, bytes.size() - sent);
    if (n <= 0) return;
    sent += size_t(n);
  }
}

// Reads until the client shuts its side down (it does after the frame).
std::string ReadRequest(Socket fd) {
  std::string data;
  char buf[4096];
  for (;;) {
    long n = Receive(fd, buf, sizeof buf);
    if (n <= 0) break;
    data.append(buf, size_t(n));
    if (data.size() > kMaxRequestBytes) break;
  }
  return data;
}

// Sends `bytes` then filler, one byte every `gap_ms`, until `total_ms` have
// passed or the client has gone: an answer that never quite ends.
void Trickle(Socket fd, const std::string& bytes, int total_ms, int gap_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(total_ms);
  for (size_t i = 0; std::chrono::steady_clock::now() < end; ++i) {
    char byte = i < bytes.size() ? bytes[i] : '\0';
    if (Send(fd, &byte, 1) != 1) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
  }
}

// Sends `bytes` then filler as fast as the client takes it, until `total_ms`
// have passed, `limit` bytes have gone or the client has gone.
void Flood(Socket fd, const std::string& bytes, int total_ms, long long limit) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(total_ms);
  SendAll(fd, bytes);
  const std::string filler(64 * 1024, '\x5a');
  for (long long sent = 0; sent < limit && std::chrono::steady_clock::now() < end;) {
    long n = Send(fd, filler.data(), size_t(std::min<long long>(limit - sent, filler.size())));
    if (n <= 0) return;
    sent += n;
  }
}

// Whether the event counts as kept by the service: the answer is a success
// (trickled or flooded ones start with one), or the contract counts it as
// delivered (closed without an answer, bytes that do not decode). A refusal
// or no answer at all asks the client to send it again.
bool Taken(Fault fault) {
  switch (fault) {
    case Fault::kNone:
    case Fault::kClose:
    case Fault::kGarbage:
    case Fault::kTrickle:
    case Fault::kFlood:
      return true;
    default:
      return false;
  }
}

}  // namespace

void Collector::LoadSeen() {
  FILE* in = std::fopen(options_.out_path.c_str(), "rb");
  if (!in) return;
  std::string line;
  for (int c; (c = std::fgetc(in)) != EOF;) {
    if (c != '\n') {
      line.push_back(char(c));
      continue;
    }
    auto json = nlohmann::json::parse(line, nullptr, false);
    if (json.is_object() && json.value("taken", false) && json.contains("params") &&
        json["params"].is_object() && json["params"].contains("log_id") &&
        json["params"]["log_id"].is_string())
      seen_.insert(json["params"]["log_id"].get<std::string>());
    line.clear();
  }
  std::fclose(in);
}

bool Collector::SeenBefore(const std::string& log_id, bool taken) {
  std::lock_guard lock(out_mutex_);
  return taken ? !seen_.insert(log_id).second : seen_.count(log_id) != 0;
}

bool Collector::Open() {
  if (options_.write_out) {
    LoadSeen();
    out_ = std::fopen(options_.out_path.c_str(), "ab");
    if (!out_) {
      std::fprintf(stderr, "zh_collector: cannot open %s\n", options_.out_path.c_str());
      return false;
    }
  }
  std::string error;
  if (!options_.store.empty()) {
    store_ = EventStore::Open(options_.store, error);
    if (!store_) {
      std::fprintf(stderr, "zh_collector: the store does not open: %s\n", error.c_str());
      return false;
    }
  }
  listener_ = BindListener(options_.host, options_.port, options_.listen, port_, error);
  if (listener_ == kNoSocket) {
    std::fprintf(stderr, "zh_collector: %s\n", error.c_str());
    return false;
  }
  if (!options_.quiet)
    std::fprintf(
        stderr, "zh_collector: %s %s:%d%s%s\n",
        options_.listen ? "listening on" : "bound, not listening,", options_.host.c_str(), port_,
        store_ ? ", storing in " : "",
        store_ ? (store_->dialect() == "sqlite" ? options_.store.c_str() : "PostgreSQL") : "");
  if (!options_.port_file.empty()) {
    std::string tmp = options_.port_file + ".tmp";
    if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
      std::fprintf(f, "%d\n", port_);
      std::fclose(f);
      RenameOver(tmp, options_.port_file);
    }
  }
  return true;
}

void Collector::Serve() {
  if (!options_.while_exists.empty()) {
    std::thread([path = options_.while_exists] {
      for (;;) {
        if (!FileExists(path)) std::_Exit(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }).detach();
  }
  if (!options_.listen) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  for (;;) {
    Socket connection = Accept(listener_);
    if (connection == kNoSocket) continue;
    Dispatch(connection, ++accepted_);
  }
}

void Collector::Dispatch(Socket connection, int number) {
  std::lock_guard lock(work_mutex_);
  work_.emplace_back(connection, number);
  // Each waiting connection has a thread of its own: one that hangs on a
  // fault never holds up another.
  if (work_.size() <= idle_) {
    work_ready_.notify_one();
    return;
  }
  std::thread([this] { Work(); }).detach();
}

// Threads are kept for the next connections (starting one per connection
// limits a busy service) and end after a while without one.
void Collector::Work() {
  std::unique_lock lock(work_mutex_);
  for (;;) {
    while (work_.empty()) {
      ++idle_;
      bool woken =
          work_ready_.wait_for(lock, std::chrono::seconds(30), [this] { return !work_.empty(); });
      --idle_;
      if (!woken) return;
    }
    auto [connection, number] = work_.front();
    work_.pop_front();
    lock.unlock();
    Handle(connection, number);
    lock.lock();
  }
}

void Collector::Record(const std::string& line) {
  std::lock_guard lock(out_mutex_);
  if (out_) {
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
  }
  if (!options_.quiet) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
}

void Collector::Handle(Socket connection, int number) {
  Fault fault = options_.faults.For(number);
  SetReceiveTimeout(connection, kReceiveTimeoutSec);
  if (fault == Fault::kDrop) {
    // Take a little of the request, then cut the connection.
    char some[8];
    (void)Receive(connection, some, sizeof some);
    Reset(connection);
    return;
  }
  if (fault == Fault::kStall) {
    // Take a little of the request, then neither read on nor answer.
    char some[8];
    long got = Receive(connection, some, sizeof some);
    std::fprintf(stderr, "zh_collector: request %d stalled after %ld bytes\n", number, got);
    std::this_thread::sleep_for(std::chrono::milliseconds(options_.hang_ms));
    Close(connection);
    return;
  }
  // The client takes a connection closed without an answer as delivered:
  // until the store has the events, a collector that dies resets it instead.
  if (store_) SetResetOnClose(connection, true);
  std::string request = ReadRequest(connection);
  dovaze::DecodedRequest decoded;
  std::string error;
  if (!dovaze::DecodeRequestFrame(request, decoded, &error)) {
    std::fprintf(stderr, "zh_collector: request %d (%zu bytes) does not decode: %s\n", number,
                 request.size(), error.c_str());
    if (store_) SetResetOnClose(connection, false);
    Close(connection);
    return;
  }
  // With a store, an event the answer will count as delivered is committed
  // first; when it cannot be, the answer asks the client to send it again.
  bool refused = fault == Fault::kRefuse;
  if (store_ && Taken(fault)) {
    std::vector<StoredEvent> events;
    const long long now = NowMs();
    for (const auto& event : decoded.events)
      events.push_back(EventFromWire(decoded.app_key, event.event_code, event.params, now));
    int duplicates = 0;
    if (store_->Put(events, duplicates, error) == PutResult::kFailed) {
      std::fprintf(stderr, "zh_collector: request %d refused, the store did not take it: %s\n",
                   number, error.c_str());
      refused = true;
    }
  }
  if (store_) SetResetOnClose(connection, false);
  for (const auto& event : decoded.events) {
    if (!out_ && options_.quiet) break;
    nlohmann::ordered_json line;
    line["request"] = number;
    line["fault"] = FaultName(fault);
    line["app_key"] = decoded.app_key;
    line["event_code"] = event.event_code;
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& [key, value] : event.params) params[key] = value;
    line["params"] = params;
    auto log_id = std::find_if(event.params.begin(), event.params.end(),
                               [](const auto& kv) { return kv.first == "log_id"; });
    const bool taken = Taken(fault) && !refused;
    line["taken"] = taken;
    line["duplicate"] = log_id != event.params.end() && SeenBefore(log_id->second, taken);
    Record(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  }
  // An answer the client would take as delivered is never given for an
  // event the store did not take.
  if (refused && (fault == Fault::kClose || fault == Fault::kGarbage)) fault = Fault::kRefuse;
  std::string answer;
  switch (fault) {
    case Fault::kTrickle:
    case Fault::kFlood:
      if (!dovaze::BuildResponseFrame(refused ? -1 : 0, answer)) break;
      if (fault == Fault::kTrickle)
        Trickle(connection, answer, options_.trickle_ms, options_.trickle_gap_ms);
      else
        Flood(connection, answer, options_.flood_ms, options_.flood_bytes);
      break;
    case Fault::kNone:
    case Fault::kRefuse:
      if (dovaze::BuildResponseFrame(refused ? -1 : 0, answer)) SendAll(connection, answer);
      break;
    case Fault::kGarbage:
      SendAll(connection, std::string("\x00\x09garbage!\r\n", 11));
      break;
    case Fault::kHang:
      std::this_thread::sleep_for(std::chrono::milliseconds(options_.hang_ms));
      break;
    case Fault::kClose:
    case Fault::kDrop:
    case Fault::kStall:
      break;
  }
  Close(connection);
}

}  // namespace collector
