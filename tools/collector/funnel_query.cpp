/*
 * Reads the event store for the funnel, the lateness figures and the list of newest events.
 * LoadFunnel and LoadLateness stream rows from Scan into a builder and set their result only once
 * the scan succeeded, so a failure leaves it as it was. Values travel as numbered parameters, and
 * Slot covers the difference between the two SQL dialects.
 */
#include "funnel_query.h"

#include <charconv>

namespace collector::funnel {

namespace {

// "?3" in SQLite, "$3" in PostgreSQL.
std::string Slot(const std::string& dialect, size_t n) {
  // Counted from 1. Being numbered, one parameter can stand in several places, as LoadNewest's
  // filters do.
  return (dialect == "postgresql" ? "$" : "?") + std::to_string(n);
}

// Text that is empty, not a number or out of range gives 0.
long long Number(const std::string& text) {
  long long value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

void FunnelQuery(const std::string& dialect, const Settings& settings, std::string& sql,
                 std::vector<std::string>& params) {
  params = settings.steps;
  // The breakdown's value is read on first-step rows only; SQLite then visits
  // the table for those rows alone, the others come from the index.
  std::string by = "''";
  // A column's name cannot be a parameter, so it goes into the SQL itself, and only if IsColumn
  // accepts it. For other names the whole params text is fetched and LoadFunnel picks the key.
  if (!settings.by.empty())
    by = "CASE WHEN event_code = " + Slot(dialect, 1) + " THEN " +
         (IsColumn(settings.by) ? settings.by : std::string("params")) + " ELSE '' END";
  sql = "SELECT run_id, event_code, event_time_ms, " + by + " FROM events WHERE event_code IN (";
  for (size_t i = 0; i < params.size(); ++i) sql += (i ? ", " : "") + Slot(dialect, i + 1);
  // Added after the loop, which would otherwise list it among the codes. With two steps it is slot
  // 3.
  params.push_back(std::to_string(settings.since_ms));
  sql += ") AND event_time_ms >= " + Slot(dialect, params.size());
  if (dialect == "postgresql") sql += "::bigint";
}

bool LoadFunnel(EventStore& store, const Settings& settings, Result& result, std::string& error) {
  // No steps would make an empty IN list.
  if (settings.steps.empty() || settings.steps.size() > kMaxSteps) {
    error = "between 1 and " + std::to_string(kMaxSteps) + " steps";
    return false;
  }
  std::string sql;
  std::vector<std::string> params;
  FunnelQuery(store.dialect(), settings, sql, params);
  Builder builder(settings);
  const bool in_params = !settings.by.empty() && !IsColumn(settings.by);
  if (!store.Scan(
          sql, params,
          [&](const EventStore::Row& row) {
            if (row.size() < 4) return;
            std::string_view by = row.Text(3);
            // Rows of later steps come with '' here, which spares them the JSON parsing. ParamOf's
            // string lasts only for this statement, so Add must copy what it keeps.
            if (in_params && !by.empty())
              builder.Add(row.Text(0), row.Text(1), row.Number(2), ParamOf(by, settings.by));
            else
              builder.Add(row.Text(0), row.Text(1), row.Number(2), by);
          },
          error))
    return false;
  result = builder.Finish();
  return true;
}

// Uses since_ms alone: events of all codes count, not just the steps'. The test for > 0 leaves out
// events without a time even when since_ms is 0.
bool LoadLateness(EventStore& store, const Settings& settings, Lateness& lateness,
                  std::string& error) {
  const std::string& d = store.dialect();
  std::string sql =
      "SELECT received_ms, event_time_ms, attempts FROM events WHERE event_time_ms >= " +
      Slot(d, 1) + (d == "postgresql" ? "::bigint" : "") + " AND event_time_ms > 0";
  LatenessBuilder builder;
  if (!store.Scan(
          sql, {std::to_string(settings.since_ms)},
          [&](const EventStore::Row& row) {
            if (row.size() >= 3) builder.Add(row.Number(0), row.Number(1), int(row.Number(2)));
          },
          error))
    return false;
  lateness = builder.Finish();
  return true;
}

// An empty filter makes its "= ''" test true for every row, so one statement serves any mix of
// filters.
bool LoadNewest(EventStore& store, const NewestFilter& filter, std::vector<NewestEvent>& events,
                std::string& error) {
  const std::string& d = store.dialect();
  std::string sql =
      "SELECT received_ms, event_time_ms, attempts, event_code, machine, os_ver, zarazi_version, "
      "run_id FROM events WHERE (" +
      Slot(d, 1) + " = '' OR event_code = " + Slot(d, 1) + ") AND (" + Slot(d, 2) +
      " = '' OR machine = " + Slot(d, 2) + ") AND (" + Slot(d, 3) +
      " = '' OR os_ver = " + Slot(d, 3) + ") ORDER BY received_ms DESC LIMIT " +
      std::to_string(kNewestShown);
  events.clear();
  return store.Query(
      sql, {filter.event_code, filter.machine, filter.os_ver},
      [&](const std::vector<std::string>& row) {
        // The columns follow the order of NewestEvent's fields; change both together.
        if (row.size() < 8) return;
        events.push_back({Number(row[0]), Number(row[1]), int(Number(row[2])), row[3], row[4],
                          row[5], row[6], row[7]});
      },
      error);
}

}  // namespace collector::funnel
