#pragma once
// Shared set-up of the report client tests: a configuration aimed at a data
// folder and a collector of the test's own, and direct looks into the store.
#include <SQLiteCpp/SQLiteCpp.h>

#include <string>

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

}  // namespace report_testing
