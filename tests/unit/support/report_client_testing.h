#pragma once
// Shared set-up of the report client tests: a configuration aimed at a data
// folder and a collector of the test's own, and direct looks into the store.
#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "build_settings.h"
#include "report/base/path_join.h"
#include "report/records/records.h"
#include "report/records/stored_config.h"
#include "report/storage/request_storage.h"
#include "report/transport/endpoint.h"

namespace report_testing {

inline dovaze::DovazeConfig Config(const std::string& dir, int stop_wait_ms = 20000) {
  dovaze::DovazeConfig config;
  config.app_key = zh::settings::kAppKey;
  config.data_dir = dir;
  config.stop_wait_ms = stop_wait_ms;
  return config;
}

inline std::string DbPath(const std::string& dir) {
  return dovaze::JoinPath(dir, dovaze::DatabaseFileName(zh::settings::kAppKey));
}

inline int64_t Scalar(const std::string& dir, const std::string& sql) {
  SQLite::Database db(DbPath(dir), SQLite::OPEN_READONLY);
  SQLite::Statement q(db, sql);
  return q.executeStep() ? q.getColumn(0).getInt64() : -1;
}

inline int64_t RowCount(const std::string& dir) {
  return Scalar(dir, "SELECT COUNT(*) FROM dovaze_events");
}

// Parameters no frame can carry: about 100 KB that hardly compress.
inline dovaze::EventParams UnbuildableParams() {
  dovaze::EventParams huge;
  uint32_t x = 7;
  for (int k = 0; k < 100; ++k) {
    std::string value;
    for (int i = 0; i < 1000; ++i) {
      x = x * 1103515245 + 12345;
      value.push_back(char('!' + (x >> 16) % 90));
    }
    huge["k" + std::to_string(k)] = value;
  }
  return huge;
}

// Another connection holds the store's database in a transaction (begin:
// "BEGIN EXCLUSIVE" or "BEGIN IMMEDIATE") for hold_ms, as another installer
// may; made once the lock is held, Join waits for its end.
class HeldStore {
 public:
  HeldStore(const std::string& dir, const char* begin, int hold_ms) {
    thread_ = std::thread([this, path = DbPath(dir), begin, hold_ms] {
      SQLite::Database db(path, SQLite::OPEN_READWRITE);
      db.exec(begin);
      {
        std::lock_guard guard(lock_);
        held_ = true;
      }
      cv_.notify_all();
      std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
      db.exec("COMMIT");
    });
    std::unique_lock guard(lock_);
    cv_.wait(guard, [this] { return held_; });
  }
  ~HeldStore() { Join(); }
  HeldStore(const HeldStore&) = delete;
  HeldStore& operator=(const HeldStore&) = delete;
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  bool held_ = false;
  std::thread thread_;
};

}  // namespace report_testing
