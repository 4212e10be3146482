#include "store.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>

namespace collector {

namespace {

// Texts from the wire go into typed text columns (PostgreSQL refuses bytes
// that are not UTF-8, and NUL anywhere): bad sequences become U+FFFD, NULs
// are left out. Valid text is kept byte for byte.
std::string CleanText(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = s[i];
    if (c == 0) {
      ++i;
      continue;
    }
    if (c < 0x80) {
      out.push_back(char(c));
      ++i;
      continue;
    }
    size_t len = c >= 0xC2 && c <= 0xDF   ? 2
                 : c >= 0xE0 && c <= 0xEF ? 3
                 : c >= 0xF0 && c <= 0xF4 ? 4
                                          : 0;
    bool ok = len != 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) ok = (s[i + k] & 0xC0) == 0x80;
    if (ok && len >= 3) {
      unsigned char d = s[i + 1];
      ok = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d > 0x9F) && !(c == 0xF0 && d < 0x90) &&
           !(c == 0xF4 && d > 0x8F);
    }
    if (!ok) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    out.append(in, i, len);
    i += len;
  }
  return out;
}

std::string FreshId() {
  static std::mutex mutex;
  static std::mt19937_64 random{[] {
    std::random_device device;
    return (uint64_t(device()) << 32) ^ device() ^
           uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  }()};
  std::lock_guard lock(mutex);
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", (unsigned long long)random(),
                (unsigned long long)random());
  return text;
}

}  // namespace

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool ParseDecimal(const std::string& text, long long& value) {
  if (text.empty() || text.size() > 19) return false;
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + unsigned(c - '0');
  }
  if (v > 9223372036854775807ull) return false;
  value = (long long)v;
  return true;
}

StoredEvent EventFromWire(const std::string& app_key, const std::string& event_code,
                          const std::vector<std::pair<std::string, std::string>>& params,
                          long long received_ms) {
  StoredEvent e;
  e.app_key = CleanText(app_key);
  e.event_code = CleanText(event_code);
  e.received_ms = received_ms;
  nlohmann::ordered_json all = nlohmann::ordered_json::object();
  // A key sent twice keeps its last value, in the column and in the JSON alike.
  std::string log_id, time_stamp, event_time, time_consume, report_count;
  for (const auto& [raw_key, raw_value] : params) {
    std::string key = CleanText(raw_key), value = CleanText(raw_value);
    if (key == "log_id")
      log_id = value;
    else if (key == "A3")
      e.machine = value;
    else if (key == "time_stamp")
      time_stamp = value;
    else if (key == "event_time")
      event_time = value;
    else if (key == "time_consume")
      time_consume = value;
    else if (key == "report_count")
      report_count = value;
    else if (key == "os_ver")
      e.os_ver = value;
    else if (key == "zarazi_version")
      e.zarazi_version = value;
    else if (key == "dev_edition")
      e.dev_edition = value;
    else if (key == "oversea")
      e.oversea = value;
    all[key] = value;
  }
  // An empty log_id is what a client whose GUID generator failed sends: such
  // events are all distinct, never one another's retries.
  e.log_id = log_id.empty() ? "nolog-" + FreshId() : log_id;
  // The client's event time: when the script reported it. The installer's
  // time_stamp only where that is missing: a plug-in report carries the
  // time_stamp of the general report before it, which may be minutes old.
  long long stamp = 0;
  if (ParseDecimal(event_time, stamp) || ParseDecimal(time_stamp, stamp)) e.event_time_ms = stamp;
  long long consumed = 0;
  if (ParseDecimal(time_stamp, stamp) && ParseDecimal(time_consume, consumed) && consumed <= stamp)
    e.run_start_ms = stamp - consumed;
  e.run_id = e.machine + "/" + std::to_string(e.run_start_ms);
  long long count = 0;
  e.attempts = ParseDecimal(report_count, count) && count < 1000000 ? int(count) + 1 : 1;
  e.params_json = all.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return e;
}

std::unique_ptr<EventStore> EventStore::Open(const std::string& where, std::string& error) {
  if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0)
    return OpenPostgresStore(where, error);
  if (where.empty()) {
    error = "no store given";
    return nullptr;
  }
  return OpenSqliteStore(where, error);
}

bool EventStore::Query(const std::string& sql, const std::vector<std::string>& params,
                       const std::function<void(const std::vector<std::string>&)>& row,
                       std::string& error) {
  std::vector<std::string> texts;
  return Scan(
      sql, params,
      [&](const Row& r) {
        texts.resize(r.size());
        for (size_t i = 0; i < texts.size(); ++i) texts[i].assign(r.Text(i));
        row(texts);
      },
      error);
}

PutResult GroupCommitStore::Put(const std::vector<StoredEvent>& events, int& duplicates,
                                std::string& error) {
  duplicates = 0;
  if (events.empty()) return PutResult::kStored;
  Waiter me;
  me.batch.events = &events;
  std::unique_lock lock(mutex_);
  waiting_.push_back(&me);
  if (!committing_) {
    committing_ = true;
    me.lead = true;
  }
  // The leader commits everything waiting by then, its own batch among it,
  // wakes the callers it committed, and hands the lead to the first caller
  // still waiting: each caller is woken once, with its answer.
  while (!me.done) {
    if (!me.lead) {
      me.wake.wait(lock);
      continue;
    }
    me.lead = false;
    constexpr size_t kMostBatches = 512;  // bounds one transaction
    std::vector<Waiter*> taken;
    while (!waiting_.empty() && taken.size() < kMostBatches) {
      taken.push_back(waiting_.front());
      waiting_.pop_front();
    }
    lock.unlock();
    std::vector<Batch*> group;
    for (Waiter* w : taken) group.push_back(&w->batch);
    std::string why;
    bool ok = CommitGroup(group, why);
    lock.lock();
    for (Waiter* w : taken) {
      w->done = true;
      w->ok = ok;
      if (!ok) w->error = why;
      if (w != &me) w->wake.notify_one();
    }
    if (waiting_.empty()) {
      committing_ = false;
    } else {
      waiting_.front()->lead = true;
      waiting_.front()->wake.notify_one();
    }
  }
  if (!me.ok) {
    error = me.error;
    return PutResult::kFailed;
  }
  duplicates = me.batch.duplicates;
  return size_t(duplicates) == events.size() ? PutResult::kDuplicate : PutResult::kStored;
}

}  // namespace collector
