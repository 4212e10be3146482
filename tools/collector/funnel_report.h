#pragma once
// The funnel's answers as the terminal shows them and as JSON; the page uses
// the same wording for its numbers.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "funnel.h"

namespace collector::funnel {

std::string FormatPercent(std::optional<double> ratio);  // "85.0%", "-" for none
std::string FormatDuration(std::optional<double> ms);    // "850 ms", "12.4 s", "3 min 05 s"
std::string FormatUtc(long long ms);                     // "2026-12-25 08:30:15"

nlohmann::ordered_json ToJson(const Settings& settings, const Result& result,
                              const Lateness& lateness);
std::string ToText(const Settings& settings, const Result& result, const Lateness& lateness);

}  // namespace collector::funnel
