#include "funnel_report.h"

#include <cmath>
#include <cstdio>

namespace collector::funnel {

namespace {

std::string Printf(const char* format, double a, double b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

nlohmann::ordered_json Maybe(std::optional<double> v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json StepsJson(const std::vector<Step>& steps) {
  auto out = nlohmann::ordered_json::array();
  for (const Step& s : steps) {
    out.push_back({{"step", s.name},
                   {"reached", s.reached},
                   {"from_first", Maybe(s.from_first)},
                   {"from_previous", Maybe(s.from_previous)},
                   {"dropped", s.dropped},
                   {"median_to_next_ms", Maybe(s.median_to_next_ms)},
                   {"p90_to_next_ms", Maybe(s.p90_to_next_ms)}});
  }
  return out;
}

// Pads by characters, not bytes (values are UTF-8).
std::string Pad(const std::string& text, size_t width, bool right) {
  size_t chars = 0;
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  std::string fill(chars < width ? width - chars : 0, ' ');
  return right ? fill + text : text + fill;
}

}  // namespace

std::string FormatPercent(std::optional<double> ratio) {
  return ratio ? Printf("%.1f%%", *ratio * 100.0) : "-";
}

std::string FormatDuration(std::optional<double> ms) {
  if (!ms) return "-";
  double v = *ms;
  if (std::fabs(v) < 1000) return Printf("%.0f ms", v);
  if (std::fabs(v) < 60'000) return Printf("%.1f s", v / 1000);
  long long s = std::llround(v / 1000);
  if (s < 3600) return Printf("%.0f min %02.0f s", double(s / 60), double(s % 60));
  long long m = std::llround(v / 60'000);
  if (m < 24 * 60) return Printf("%.0f h %02.0f min", double(m / 60), double(m % 60));
  long long h = std::llround(v / 3'600'000);
  return Printf("%.0f d %.0f h", double(h / 24), double(h % 24));
}

std::string FormatUtc(long long ms) {
  long long secs = ms / 1000 - (ms % 1000 < 0);
  long long days = secs / 86400 - (secs % 86400 < 0);
  long long rest = secs - days * 86400;
  // Civil date from days since 1970 (Howard Hinnant's algorithm).
  long long z = days + 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1;
  long long m = mp < 10 ? mp + 3 : mp - 9;
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y + (m <= 2), m, d,
                rest / 3600, rest / 60 % 60, rest % 60);
  return text;
}

nlohmann::ordered_json ToJson(const Settings& settings, const Result& result,
                              const Lateness& lateness) {
  nlohmann::ordered_json out;
  out["steps"] = settings.steps;
  out["window_minutes"] = settings.window_ms > 0
                              ? nlohmann::ordered_json(settings.window_ms / 60000)
                              : nlohmann::ordered_json(nullptr);
  std::string since = FormatUtc(settings.since_ms);
  since[10] = 'T';  // ISO 8601
  out["since"] =
      settings.since_ms > 0 ? nlohmann::ordered_json(since + "Z") : nlohmann::ordered_json(nullptr);
  out["by"] =
      settings.by.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(settings.by);
  out["runs"] = result.runs;
  out["events"] = result.events;
  out["funnel"] = StepsJson(result.steps);
  auto by = nlohmann::ordered_json::array();
  for (const auto& b : result.by)
    by.push_back({{"value", b.value}, {"funnel", StepsJson(b.steps)}});
  out["breakdown"] = by;
  nlohmann::ordered_json late;
  late["events"] = lateness.events;
  late["median_ms"] = Maybe(lateness.median_ms);
  late["p90_ms"] = Maybe(lateness.p90_ms);
  late["p99_ms"] = Maybe(lateness.p99_ms);
  late["max_ms"] =
      lateness.max_ms ? nlohmann::ordered_json(*lateness.max_ms) : nlohmann::ordered_json(nullptr);
  auto buckets = [](const std::vector<Bucket>& list) {
    auto a = nlohmann::ordered_json::array();
    for (const auto& b : list) a.push_back({{"label", b.label}, {"count", b.count}});
    return a;
  };
  late["delay"] = buckets(lateness.delay);
  late["attempts"] = buckets(lateness.attempts);
  out["lateness"] = late;
  return out;
}

std::string ToText(const Settings& settings, const Result& result, const Lateness& lateness) {
  std::string out = "Install funnel: " + std::to_string(result.runs) + " installer runs, " +
                    std::to_string(result.events) + " step events";
  if (settings.since_ms > 0) out += ", since " + FormatUtc(settings.since_ms) + " UTC";
  if (settings.window_ms > 0)
    out += ", window " + std::to_string(settings.window_ms / 60000) + " min";
  out += "\n\n";
  size_t name_width = 6;
  for (const auto& s : settings.steps) name_width = std::max(name_width, s.size() + 2);
  out += Pad("step", name_width, false) + Pad("runs", 9, true) + Pad("of first", 11, true) +
         Pad("of previous", 13, true) + Pad("dropped", 9, true) + Pad("median to next", 16, true) +
         Pad("p90 to next", 14, true) + "\n";
  for (const Step& s : result.steps) {
    out += Pad(s.name, name_width, false) + Pad(std::to_string(s.reached), 9, true) +
           Pad(FormatPercent(s.from_first), 11, true) +
           Pad(FormatPercent(s.from_previous), 13, true) + Pad(std::to_string(s.dropped), 9, true) +
           Pad(FormatDuration(s.median_to_next_ms), 16, true) +
           Pad(FormatDuration(s.p90_to_next_ms), 14, true) + "\n";
  }
  if (!settings.by.empty()) {
    out += "\nBy " + settings.by + " (runs, of first):\n";
    out += Pad("step", name_width, false);
    size_t width = 16;
    for (const auto& b : result.by) width = std::max(width, b.value.size() + 2);
    for (const auto& b : result.by) out += Pad(b.value, width, true);
    out += "\n";
    for (size_t k = 0; k < settings.steps.size(); ++k) {
      out += Pad(settings.steps[k], name_width, false);
      for (const auto& b : result.by)
        out += Pad(std::to_string(b.steps[k].reached) + " " +
                       Pad(FormatPercent(b.steps[k].from_first), 6, true),
                   width, true);
      out += "\n";
    }
  }
  out += "\nLateness (receive time minus event time), " + std::to_string(lateness.events) +
         " events: median " + FormatDuration(lateness.median_ms) + ", p90 " +
         FormatDuration(lateness.p90_ms) + ", p99 " + FormatDuration(lateness.p99_ms) + ", max " +
         FormatDuration(lateness.max_ms ? std::optional<double>(double(*lateness.max_ms))
                                        : std::nullopt) +
         "\n";
  for (const auto& b : lateness.delay)
    out += "  " + Pad(b.label, 22, false) + Pad(std::to_string(b.count), 9, true) + "\n";
  out += "Attempts:";
  for (const auto& b : lateness.attempts)
    out += " " + b.label + ": " + std::to_string(b.count) +
           (&b == &lateness.attempts.back() ? "" : ",");
  out += "\n";
  return out;
}

}  // namespace collector::funnel
