/*
 * Turns a report database into text in separate steps: the rows are read into plain structs and
 * the database is closed, then a table or one row's parameters are formatted from them without
 * touching the file. The back-off verdict comes from the store's own rule functions, with the time
 * passed in by the caller, so the same rows and time give the same text. A failed read is reported
 * through an empty result and an error text.
 */
#include "queue.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "report/storage/retry_rule.h"

namespace inspector {

std::optional<std::vector<Row>> ReadRows(const std::string& path, std::string& error) {
  try {
    // Without the create flag a missing file makes this throw instead of leaving a new, empty
    // database behind.
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    // Plain column reads only: the Windows build's SQLite is the DLL's, built
    // without CAST and much else; the content BLOB reads as its bytes anyway.
    SQLite::Statement q(db,
                        "SELECT id, event_code, priority, report_count, event_time, "
                        "last_upload_failed_time, running, event_content "
                        "FROM dovaze_events ORDER BY priority DESC, id ASC, report_count DESC");
    std::vector<Row> rows;
    while (q.executeStep()) {
      Row r;
      r.id = q.getColumn(0).getInt64();
      r.event_code = q.getColumn(1).getString();
      r.priority = q.getColumn(2).getInt64();
      r.report_count = q.getColumn(3).getInt64();
      r.event_time_ms = q.getColumn(4).getInt64();
      r.last_failed = q.getColumn(5).getInt64();
      r.running = q.getColumn(6).getInt64() != 0;
      r.content = q.getColumn(7).getString();
      rows.push_back(std::move(r));
    }
    return rows;
  } catch (const std::exception& e) {
    // Errors from opening, preparing and stepping all end here. Rows already read are dropped, so
    // the caller gets the full list or none.
    error = e.what();
    return std::nullopt;
  }
}

std::string UtcText(int64_t seconds) {
  // Civil date from days since 1970 (proleptic Gregorian), portable and
  // independent of the C library's time zone handling.
  int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  // days is rounded down, also below zero, so rest stays within 0 to 86399: for -1, days is -1 and
  // rest is 86399, which reads 23:59:59.
  int64_t rest = seconds - days * 86400;
  // From here days count from 0000-03-01. With years beginning in March the leap day comes last
  // and needs no case of its own. For 951782400, z is 730484, era 4, doe 146096, yoe 399 and doy
  // 365, which give mp 11 and 29 February 2000.
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  int64_t y = yoe + era * 400 + (m <= 2);
  char out[128];
  std::snprintf(out, sizeof out, "%04lld-%02lld-%02lld %02lld:%02lld:%02lldZ", (long long)y,
                (long long)m, (long long)d, (long long)(rest / 3600), (long long)(rest / 60 % 60),
                (long long)(rest % 60));
  return out;
}

namespace {

std::string Verdict(const Row& r, int64_t now) {
  std::string verdict;
  if (r.running) {
    verdict = "held by a running client";
  } else if (dovaze::EligibleAt(r.report_count, r.last_failed, now)) {
    verdict = "eligible now";
  } else {
    int64_t from = dovaze::EligibleFrom(r.report_count, r.last_failed);
    verdict = "eligible at " + UtcText(from) + " (in " + std::to_string(from - now) + " s)";
  }
  // The count restarts with every run, the failure time does not: without
  // this a row that has failed again and again reads as never tried.
  if (r.report_count == 0 && r.last_failed != 0) verdict += "; failed in an earlier run";
  return verdict;
}

}  // namespace

std::string FormatRows(const std::vector<Row>& rows, int64_t now) {
  std::string out;
  char line[512];
  // The column widths recur in the three formats of this function and must change together; 21
  // leaves room for the 20 characters of a UtcText with a four-digit year.
  std::snprintf(line, sizeof line, "%6s  %-30s %4s %8s  %-21s %s\n", "id", "event", "prio",
                "attempts", "last failure", "back-off");
  out += line;
  std::snprintf(line, sizeof line, "%6s  %-30s %4s %8s  %s\n", "", "", "", "this run", "(UTC)");
  out += line;
  for (const auto& r : rows) {
    std::string failed = r.last_failed == 0 ? "never" : UtcText(r.last_failed);
    std::snprintf(line, sizeof line, "%6lld  %-30s %4lld %8lld  %-21s %s\n", (long long)r.id,
                  r.event_code.c_str(), (long long)r.priority, (long long)r.report_count,
                  failed.c_str(), Verdict(r, now).c_str());
    out += line;
  }
  out += std::to_string(rows.size()) + (rows.size() == 1 ? " row" : " rows") + " waiting.\n";
  if (!rows.empty()) {
    out +=
        "Attempts count the current (or last) run of the report client only: every start of "
        "it\nsets them to 0 and keeps the last failure, so it sends every row at its first "
        "send.\nThe back-off reads both: under 10 attempts a row goes at once; with n >= 10 it "
        "waits\nuntil more than (n-2)^2 seconds have passed since its last failure.\n";
  }
  return out;
}

std::string FormatParams(const Row& row) {
  // With exceptions off, bad text gives a discarded value, which is no object and so takes the
  // same way out as an array or a number.
  nlohmann::json doc = nlohmann::json::parse(row.content, nullptr, false);
  if (!doc.is_object()) return "(not a JSON object) " + row.content + "\n";
  std::string out;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    out += it.key() + " = " + (it->is_string() ? it->get<std::string>() : it->dump()) + "\n";
  }
  return out;
}

}  // namespace inspector
