#pragma once
// Where the collector keeps the events it acknowledges: one table, an event's
// identity its "log_id", in an SQLite file or a PostgreSQL database that
// several collectors may share. An event is answered as delivered only after
// the transaction that holds it has committed.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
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

// The columns of one event as received. Missing or unreadable numbers count
// as 0; an event without a log_id gets one of its own that nothing else has,
// so it is never taken for another.
StoredEvent EventFromWire(const std::string& app_key, const std::string& event_code,
                          const std::vector<std::pair<std::string, std::string>>& params,
                          long long received_ms);

// A plain unsigned decimal that fits a signed 64-bit number, else false.
bool ParseDecimal(const std::string& text, long long& value);

class EventStore {  // one per process; thread-safe
 public:
  // `where` is a file path or a postgresql:// address.
  static std::unique_ptr<EventStore> Open(const std::string& where, std::string& error);
  virtual ~EventStore() = default;
  // One transaction, durable on return. kStored when at least one event was
  // new, kDuplicate when every one had been stored before (`duplicates` says
  // how many were), kFailed with `error` when nothing was committed.
  virtual PutResult Put(const std::vector<StoredEvent>& events, int& duplicates,
                        std::string& error) = 0;
  // One result row, valid during the call it is handed to only.
  class Row {
   public:
    virtual size_t size() const = 0;
    virtual std::string_view Text(size_t column) const = 0;  // NULL as ""
    virtual long long Number(size_t column) const = 0;       // 0 when none
   protected:
    ~Row() = default;
  };
  // A caller's callable, taken by reference (it outlives the call): a
  // million rows cost no copy of their columns and no std::function.
  class RowSink {
   public:
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, RowSink>) RowSink(F&& f)
        : f_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* f, const Row& row) {
            (*static_cast<std::remove_reference_t<F>*>(f))(row);
          }) {}
    void operator()(const Row& row) const { call_(f_, row); }

   private:
    void* f_;
    void (*call_)(void*, const Row&);
  };
  // Read access for the funnel and the page: runs `sql` (the backend's
  // dialect, given by dialect()) with text parameters, calling `row` per
  // result row.
  virtual bool Scan(const std::string& sql, const std::vector<std::string>& params, RowSink row,
                    std::string& error) = 0;
  // The same with the columns copied as texts (NULL as "").
  bool Query(const std::string& sql, const std::vector<std::string>& params,
             const std::function<void(const std::vector<std::string>&)>& row, std::string& error);
  virtual std::string dialect() const = 0;  // "sqlite" or "postgresql"
};

// The part both backends share: concurrent Puts are committed together in
// one transaction (one sync for many installers), each caller answered only
// when the transaction holding its events has committed. A backend commits
// one group at a time.
class GroupCommitStore : public EventStore {
 public:
  PutResult Put(const std::vector<StoredEvent>& events, int& duplicates,
                std::string& error) override;

 protected:
  struct Batch {
    const std::vector<StoredEvent>* events = nullptr;
    int duplicates = 0;  // set by CommitGroup
  };
  // Inserts every batch's events in one transaction, counting per batch the
  // events whose log_id was stored before (earlier in the group too). False
  // with `error` when the transaction did not commit: nothing of it stays.
  virtual bool CommitGroup(std::vector<Batch*>& group, std::string& error) = 0;

 private:
  struct Waiter {
    Batch batch;
    std::condition_variable wake;
    bool lead = false;  // commits the next group
    bool done = false;
    bool ok = false;
    std::string error;
  };
  std::mutex mutex_;
  std::deque<Waiter*> waiting_;
  bool committing_ = false;  // a group is being committed, or its next leader woken
};

// The backends, each in its own file.
std::unique_ptr<EventStore> OpenSqliteStore(const std::string& path, std::string& error);
std::unique_ptr<EventStore> OpenPostgresStore(const std::string& address, std::string& error);
extern const bool kPostgresBuiltIn;

// Milliseconds since 1970 by the collector's clock.
long long NowMs();

}  // namespace collector
