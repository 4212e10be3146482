#pragma once
// A read-only view of a report database: the rows waiting for delivery and
// what the store's retry rule says about each.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace inspector {

struct Row {
  int64_t id = 0;
  std::string event_code;
  int64_t priority = 0;
  int64_t report_count = 0;
  int64_t event_time_ms = 0;
  int64_t last_failed = 0;  // seconds since 1970; 0 = never failed
  bool running = false;
  std::string content;  // the parameters as stored (JSON text)
};

// Opens `path` read-only (never creates or changes it) and reads every row in
// the store's loading order. On failure returns nothing and sets `error`.
std::optional<std::vector<Row>> ReadRows(const std::string& path, std::string& error);

// "2026-12-23 21:40:07Z" for seconds since 1970.
std::string UtcText(int64_t seconds);

// The table: one line per row, with the back-off verdict at `now`.
std::string FormatRows(const std::vector<Row>& rows, int64_t now);

// One row's parameters, "key = value" a line in key order; a text that is no
// JSON object of strings is shown as it is stored.
std::string FormatParams(const Row& row);

}  // namespace inspector
