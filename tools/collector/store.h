#pragma once
// The collector's event store, as agreed between the store and the funnel
// work. TEMPORARY copy of the agreed interface for the funnel and its page
// until the store itself is merged; the store's own header replaces this one.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace collector {

struct StoredEvent {
  std::string log_id, app_key, event_code, machine, run_id;
  long long run_start_ms = 0, event_time_ms = 0, received_ms = 0;
  int attempts = 0;
  std::string os_ver, zarazi_version, dev_edition, oversea, params_json;
};

enum class PutResult { kStored, kDuplicate, kFailed };

class EventStore {  // one per process; thread-safe
 public:
  // A file path (SQLite) or postgresql://...
  static std::unique_ptr<EventStore> Open(const std::string& where, std::string& error);
  virtual ~EventStore() = default;
  // One transaction, durable on return.
  virtual PutResult Put(const std::vector<StoredEvent>& events, int& duplicates,
                        std::string& error) = 0;
  // Runs `sql` (the backend's dialect, given by dialect()) with text
  // parameters, calling `row` per result row with the columns as texts
  // (NULL as "").
  virtual bool Query(const std::string& sql, const std::vector<std::string>& params,
                     const std::function<void(const std::vector<std::string>&)>& row,
                     std::string& error) = 0;
  virtual std::string dialect() const = 0;  // "sqlite" or "postgresql"
};

}  // namespace collector
