/*
 * Turns fault specs into a lookup from request number to fault. Add fills either the default for
 * the whole plan or entries for single numbers, and For reads them back: a numbered entry wins
 * over the default, whichever was added first. Names and faults are matched through one table, so
 * a new fault needs a row there before Add accepts it.
 */
#include "fault_plan.h"

#include <charconv>

namespace collector {

namespace {

struct Named {
  const char* name;
  Fault fault;
};
constexpr Named kNames[] = {
    {"none", Fault::kNone},       {"refuse", Fault::kRefuse}, {"close", Fault::kClose},
    {"garbage", Fault::kGarbage}, {"hang", Fault::kHang},     {"drop", Fault::kDrop},
    {"trickle", Fault::kTrickle}, {"flood", Fault::kFlood},   {"stall", Fault::kStall}};

bool ParseNumber(std::string_view text, int& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be one number above 0: "12x", "0" and empty text all fail.
  return ec == std::errc() && end == text.data() + text.size() && out > 0;
}

}  // namespace

const char* FaultName(Fault fault) {
  for (const auto& n : kNames)
    if (n.fault == fault) return n.name;
  return "none";
}

std::optional<Fault> FaultFromName(std::string_view name) {
  for (const auto& n : kNames)
    if (name == n.name) return n.fault;
  return std::nullopt;
}

bool FaultPlan::Add(std::string_view spec) {
  auto at = spec.find('@');
  // Without an '@', at is npos and substr yields the whole text as the mode name.
  auto fault = FaultFromName(spec.substr(0, at));
  if (!fault) return false;
  if (at == std::string_view::npos) {
    all_ = *fault;
    return true;
  }
  std::string_view list = spec.substr(at + 1);
  if (list.empty()) return false;
  while (!list.empty()) {
    auto comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    auto dash = item.find('-');
    int first = 0, last = 0;
    if (dash == std::string_view::npos) {
      if (!ParseNumber(item, first)) return false;
      last = first;
    } else if (!ParseNumber(item.substr(0, dash), first) ||
               !ParseNumber(item.substr(dash + 1), last) || last < first) {
      return false;
    }
    // Both ends count: "5-7" sets 5, 6 and 7. A number set before takes the newer fault.
    for (int n = first; n <= last; ++n) by_number_[n] = *fault;
  }
  return true;
}

Fault FaultPlan::For(int request_number) const {
  auto it = by_number_.find(request_number);
  if (it != by_number_.end()) return it->second;
  return all_.value_or(Fault::kNone);
}

}  // namespace collector
