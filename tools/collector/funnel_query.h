#pragma once
// Reads what the funnel and the page need from the event store: one query
// per answer in each backend's dialect, every value of the caller bound as a
// parameter (only the number of steps shapes the SQL text).
#include <string>
#include <vector>

#include "funnel.h"
#include "store.h"

namespace collector::funnel {

inline constexpr size_t kMaxSteps = 12;

// The SQL and its parameters for the funnel's rows: run_id, event_code,
// event_time_ms and the --by value (on first-step rows only).
void FunnelQuery(const std::string& dialect, const Settings& settings, std::string& sql,
                 std::vector<std::string>& params);

bool LoadFunnel(EventStore& store, const Settings& settings, Result& result, std::string& error);
bool LoadLateness(EventStore& store, const Settings& settings, Lateness& lateness,
                  std::string& error);
bool LoadNewest(EventStore& store, const NewestFilter& filter, std::vector<NewestEvent>& events,
                std::string& error);

}  // namespace collector::funnel
