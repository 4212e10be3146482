#pragma once
// The local database of undelivered requests, and the retry policy that
// decides which of them may be loaded again.
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "report/records/records.h"

namespace SQLite {
class Database;
}

namespace dovaze {

inline constexpr int kImmediateAttempts = 3;
inline constexpr int kAttemptsBeforeBackoff = 10;
// How long a statement waits for another installer's write to end: short
// beside the send cycle's own bound (Stop waits 1000 ms for its queues).
inline constexpr int kBusyTimeoutMs = 500;
// The whole opening of the store, busy waits included: the installer waits
// for it before its event is reported.
inline constexpr int kOpenBoundMs = 3 * kBusyTimeoutMs;

// "running" of a row: 0 waiting; kHeldUnknown held by a client that does
// not say which (an older one, or one that found no free owner slot);
// kHeldBySlot + n held by the live transport in owner slot n.
inline constexpr int64_t kHeldUnknown = 1;
inline constexpr int64_t kHeldBySlot = 2;

std::string DatabaseFileName(const std::string& app_key);
// Beside the database: the owner slots' lock file, and the name a damaged
// database is set aside under.
std::string OwnersFileName(const std::string& app_key);
std::string DamagedFileName(const std::string& app_key);
// The loading query for time now (seconds since 1970) and a row limit.
std::string PendingQuery(int64_t now, int32_t limit);

class OwnerSlots;

class RequestStorage {
 public:
  RequestStorage();
  ~RequestStorage();

  bool Init(const std::string& dir, const DovazeConfig& config);
  // Whether Init opened this store for that folder and application key.
  bool OpenedFor(const std::string& dir, const std::string& app_key) const;
  // A new run on a store an earlier run of this process left open: the
  // owner slot is taken again and the rows are reset as at an opening. False
  // when the store cannot go on as it is (its file moved, damaged or
  // unwritable); the caller then opens a new one.
  // still_sending: rows of this process whose uploads go on; they keep
  // their state.
  bool Resume(const std::vector<int64_t>& still_sending = {});
  bool CreateTableIfNotExist();
  // only_if_touched: the write is skipped when no row was tried or held.
  bool UpdateRequestState(bool only_if_touched = false,
                          const std::vector<int64_t>& still_sending = {});
  bool RecordRequest(const std::shared_ptr<DovazeRequest>& request, bool running, int64_t& row_id);
  bool DeleteRequest(int64_t row_id);
  bool UpdateRequest(const std::shared_ptr<DovazeRequest>& request);
  bool UpdateFailedRequest(const std::shared_ptr<DovazeRequest>& request);
  // Rows loaded but not tried: waiting again, their attempts and failure
  // time as they were.
  bool ReleaseRequests(const std::vector<int64_t>& row_ids);
  // Who builds the packets of the rows loaded: the load itself, or the
  // thread that uploads each (content left empty, packet_time_ms set; a row
  // whose packet cannot be built then goes to DropUnbuildable).
  enum class Packets { kBuilt, kByUploader };
  std::vector<std::shared_ptr<DovazeRequest>> LoadPendingRequests(
      int32_t limit, Packets packets = Packets::kBuilt);
  // A loaded row whose packet cannot be built: deleted and logged as the
  // load does with one.
  bool DropUnbuildable(const DovazeRequest& request);

  // Ends this process's hold on the rows it marked running: once the
  // transport has stopped nothing of them is in flight, and the next start
  // of any installer may take them. The store stays usable for Resume.
  void ReleaseOwnership();

  // Groups the deletes and updates that follow into one transaction until
  // EndWrites: the outcomes of many uploads settle with one commit. Inserts
  // never go into such a group.
  void BeginWrites();
  void EndWrites();
  // The "running" value this store writes for the rows it holds.
  int64_t HeldMark() const { return held_mark_; }

  // Seconds since 1970; tests age rows through it instead of sleeping.
  void SetClock(std::function<int64_t()> now_seconds) { now_ = std::move(now_seconds); }

 private:
  enum class Opened { kOk, kDamaged, kBusy, kFailed };
  static constexpr int kBusyRetryMs = 10;
  // Takes a free owner slot, opening the lock file anew when it moved.
  void ClaimSlot();
  Opened Open(const std::string& path, const std::string& dir);
  bool SetAside(const std::string& path, const std::string& damaged);
  // The table and its indexes, made where missing (in a transaction).
  void MakeSchema();
  // Durable commits for inserts; the other writes may be lost on power
  // failure (costing a retry or a duplicate), so they skip the disk flush.
  void Durable(bool durable);
  // Logs a failed statement and notes whether it found the file damaged.
  void Failed(const char* function, const std::exception& e);

  std::shared_ptr<SQLite::Database> db_;
  std::string dir_;
  std::string app_key_;
  std::string owners_path_;
  std::function<int64_t()> now_;
  std::chrono::steady_clock::time_point open_deadline_;
  std::unique_ptr<OwnerSlots> owners_;
  int64_t held_mark_ = kHeldUnknown;
  bool durable_ = false;
  bool damaged_ = false;
  bool busy_ = false;     // the last failed statement met another installer's lock
  bool grouped_ = false;  // the last failed statement found the file damaged
};

}  // namespace dovaze
