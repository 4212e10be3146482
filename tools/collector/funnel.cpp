#include "funnel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace collector::funnel {

bool IsColumn(const std::string& by) {
  return by == "os_ver" || by == "zarazi_version" || by == "dev_edition" || by == "oversea";
}

std::optional<double> Percentile(std::vector<long long>& values, double p) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  double rank = p * double(values.size() - 1);
  size_t low = size_t(std::floor(rank));
  size_t high = std::min(low + 1, values.size() - 1);
  double part = rank - double(low);
  return double(values[low]) + (double(values[high]) - double(values[low])) * part;
}

Builder::Builder(Settings settings) : settings_(std::move(settings)) {}

int Builder::StepOf(std::string_view code) const {
  for (size_t i = 0; i < settings_.steps.size(); ++i)
    if (settings_.steps[i] == code) return int(i);
  return -1;
}

void Builder::Add(std::string_view run_id, std::string_view event_code, long long event_time_ms,
                  std::string_view by_value) {
  int step = StepOf(event_code);
  // An event without a time cannot be put in order with the others.
  if (step < 0 || event_time_ms <= 0 || event_time_ms < settings_.since_ms) return;
  ++events_;
  auto [run, fresh] = run_index_.try_emplace(std::string(run_id), int(runs_.size()));
  if (fresh) runs_.emplace_back();
  int by = 0;
  if (!settings_.by.empty() && step == 0) {
    std::string value = by_value.empty() ? kNone : std::string(by_value);
    auto [at, added] = by_index_.try_emplace(value, int(by_values_.size()));
    if (added) by_values_.push_back(value);
    by = at->second;
  }
  runs_[size_t(run->second)].push_back({event_time_ms, step, by});
}

namespace {

// What one run reached: how many steps, the time of each, and its start event.
struct Path {
  int level = 0;
  std::vector<long long> times;
  int by = 0;
};

struct Tally {
  std::vector<long long> reached;
  std::vector<std::vector<long long>> to_next;  // per step, ms to the step after
  explicit Tally(size_t steps) : reached(steps), to_next(steps) {}
  void Count(const Path& path) {
    for (int k = 0; k < path.level; ++k) {
      ++reached[size_t(k)];
      if (k + 1 < path.level) to_next[size_t(k)].push_back(path.times[k + 1] - path.times[k]);
    }
  }
  void Merge(const Tally& other) {
    for (size_t k = 0; k < reached.size(); ++k) {
      reached[k] += other.reached[k];
      to_next[k].insert(to_next[k].end(), other.to_next[k].begin(), other.to_next[k].end());
    }
  }
};

std::vector<Step> Steps(const std::vector<std::string>& names, Tally& tally) {
  std::vector<Step> steps(names.size());
  for (size_t k = 0; k < names.size(); ++k) {
    Step& s = steps[k];
    s.name = names[k];
    s.reached = tally.reached[k];
    if (tally.reached[0] > 0) s.from_first = double(s.reached) / double(tally.reached[0]);
    if (k == 0) {
      if (s.reached > 0) s.from_previous = 1.0;
    } else {
      s.dropped = tally.reached[k - 1] - s.reached;
      if (tally.reached[k - 1] > 0)
        s.from_previous = double(s.reached) / double(tally.reached[k - 1]);
    }
    s.median_to_next_ms = Percentile(tally.to_next[k], 0.5);
    s.p90_to_next_ms = Percentile(tally.to_next[k], 0.9);
  }
  return steps;
}

}  // namespace

Result Builder::Finish() const {
  const size_t n = settings_.steps.size();
  Result result;
  if (n == 0) return result;
  result.events = events_;
  result.runs = (long long)runs_.size();
  Tally all(n);
  std::vector<Tally> per_value(by_values_.size(), Tally(n));
  std::vector<std::vector<long long>> times(n);  // per step, this run's times, sorted
  for (const auto& events : runs_) {
    for (auto& t : times) t.clear();
    for (const Event& e : events) times[size_t(e.step)].push_back(e.time_ms);
    for (auto& t : times) std::sort(t.begin(), t.end());
    // Each time the run met the first step is a start; the one that gets
    // furthest counts, the earliest of those when several do. From a start,
    // each step is the earliest of its events not before the step before
    // (at the same millisecond the steps' order decides) and within the
    // window: taking the earliest never shortens the path.
    Path best;
    for (size_t s = 0; s < times[0].size() && best.level < int(n); ++s) {
      if (s > 0 && times[0][s] == times[0][s - 1]) continue;
      long long start = times[0][s];
      Path path;
      path.level = 1;
      path.times = {start};
      for (size_t k = 1; k < n; ++k) {
        auto next = std::lower_bound(times[k].begin(), times[k].end(), path.times.back());
        if (next == times[k].end()) break;
        if (settings_.window_ms > 0 && *next - start > settings_.window_ms) break;
        path.times.push_back(*next);
        ++path.level;
      }
      if (path.level > best.level) best = std::move(path);
    }
    if (best.level == 0) continue;  // never met the first step
    if (!settings_.by.empty()) {
      // The field's value as it was on the start event the run counts from.
      for (const Event& e : events)
        if (e.step == 0 && e.time_ms == best.times[0]) {
          best.by = e.by;
          break;
        }
    }
    all.Count(best);
    if (!per_value.empty()) per_value[size_t(best.by)].Count(best);
  }
  result.steps = Steps(settings_.steps, all);

  std::vector<size_t> order(by_values_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (per_value[a].reached[0] != per_value[b].reached[0])
      return per_value[a].reached[0] > per_value[b].reached[0];
    return by_values_[a] < by_values_[b];
  });
  Tally other(n);
  bool any_other = false;
  for (size_t i = 0; i < order.size(); ++i) {
    Tally& tally = per_value[order[i]];
    if (tally.reached[0] == 0) continue;
    if (i < kMaxColumns) {
      result.by.push_back({by_values_[order[i]], Steps(settings_.steps, tally)});
    } else {
      other.Merge(tally);
      any_other = true;
    }
  }
  if (any_other) result.by.push_back({kOther, Steps(settings_.steps, other)});
  return result;
}

void LatenessBuilder::Add(long long received_ms, long long event_time_ms, int attempts) {
  if (event_time_ms <= 0) return;
  delays_.push_back(received_ms - event_time_ms);
  attempts_[std::clamp(attempts, 1, 5) - 1]++;
}

Lateness LatenessBuilder::Finish() {
  static const struct {
    const char* label;
    long long below_ms;
  } kBuckets[] = {{"early (clock ahead)", 0},  {"under 10 s", 10'000},
                  {"10 s - 1 min", 60'000},    {"1 - 10 min", 600'000},
                  {"10 min - 1 h", 3'600'000}, {"1 h - 1 day", 86'400'000},
                  {"over 1 day", (1ll << 62)}};
  Lateness out;
  out.events = (long long)delays_.size();
  for (const auto& b : kBuckets) out.delay.push_back({b.label, 0});
  for (long long d : delays_) {
    size_t i = 0;
    while (i + 1 < std::size(kBuckets) && d >= kBuckets[i].below_ms) ++i;
    out.delay[i].count++;
  }
  static const char* kAttempts[] = {"1", "2", "3", "4", "5+"};
  for (int i = 0; i < 5; ++i) out.attempts.push_back({kAttempts[i], attempts_[i]});
  out.median_ms = Percentile(delays_, 0.5);
  out.p90_ms = Percentile(delays_, 0.9);
  out.p99_ms = Percentile(delays_, 0.99);
  if (!delays_.empty()) out.max_ms = delays_.back();  // sorted by Percentile
  return out;
}

namespace {

long long DaysFromCivil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return (long long)era * 146097 + (long long)doe - 719468;
}

bool Digits(const std::string& text, size_t at, size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

bool ParseUtc(const std::string& input, long long& ms) {
  std::string text = input;
  if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.pop_back();
  int y, mo, d, h = 0, mi = 0, s = 0;
  if (!Digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, mo) ||
      text[7] != '-' || !Digits(text, 8, 2, d))
    return false;
  if (text.size() > 10) {
    if ((text[10] != 'T' && text[10] != ' ' && text[10] != 't') || !Digits(text, 11, 2, h) ||
        text.size() < 16 || text[13] != ':' || !Digits(text, 14, 2, mi))
      return false;
    if (text.size() > 16 && (text.size() != 19 || text[16] != ':' || !Digits(text, 17, 2, s)))
      return false;
  }
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || h > 23 || mi > 59 || s > 59) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (mo == 2 && d == 29 && !leap) return false;
  ms = ((DaysFromCivil(y, unsigned(mo), unsigned(d)) * 24 + h) * 60 + mi) * 60'000ll + s * 1000ll;
  return true;
}

bool ParseSteps(const std::string& text, std::vector<std::string>& steps) {
  steps.clear();
  size_t from = 0;
  for (;;) {
    size_t comma = text.find(',', from);
    std::string step =
        text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    if (step.empty() || std::find(steps.begin(), steps.end(), step) != steps.end()) return false;
    steps.push_back(step);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return true;
}

}  // namespace collector::funnel
