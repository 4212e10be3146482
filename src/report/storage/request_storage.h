#pragma once
// The local database of undelivered requests, and the retry policy that
// decides which of them may be loaded again.
#include <cstdint>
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

std::string DatabaseFileName(const std::string& app_key);
// The loading query for time now (seconds since 1970) and a row limit.
std::string PendingQuery(int64_t now, int32_t limit);

class RequestStorage {
 public:
  RequestStorage();
  ~RequestStorage();

  bool Init(const std::string& dir, const DovazeConfig& config);
  bool CreateTableIfNotExist();
  bool UpdateRequestState();
  bool RecordRequest(const std::shared_ptr<DovazeRequest>& request, bool running, int64_t& row_id);
  bool DeleteRequest(int64_t row_id);
  bool UpdateRequest(const std::shared_ptr<DovazeRequest>& request);
  bool UpdateFailedRequest(const std::shared_ptr<DovazeRequest>& request);
  std::vector<std::shared_ptr<DovazeRequest>> LoadPendingRequests(int32_t limit);

  // Seconds since 1970; tests age rows through it instead of sleeping.
  void SetClock(std::function<int64_t()> now_seconds) { now_ = std::move(now_seconds); }

 private:
  std::shared_ptr<SQLite::Database> db_;
  std::function<int64_t()> now_;
};

}  // namespace dovaze
