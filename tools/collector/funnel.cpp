#include "funnel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

namespace collector::funnel {

bool IsColumn(const std::string& by) {
  return by == "os_ver" || by == "zarazi_version" || by == "dev_edition" || by == "oversea";
}

std::optional<double> Percentile(std::vector<long long>& values, double p) {
  if (values.empty()) return std::nullopt;
  if (!std::is_sorted(values.begin(), values.end())) std::sort(values.begin(), values.end());
  double rank = p * double(values.size() - 1);
  size_t low = size_t(std::floor(rank));
  size_t high = std::min(low + 1, values.size() - 1);
  double fraction = rank - double(low);
  return double(values[low]) + (double(values[high]) - double(values[low])) * fraction;
}

Builder::Builder(Settings settings) : settings_(std::move(settings)) {}

int Builder::StepOf(std::string_view code) const {
  for (size_t i = 0; i < settings_.steps.size(); ++i)
    if (settings_.steps[i] == code) return int(i);
  return -1;
}

void Builder::Index::Grow() {
  slots_.assign(std::max<size_t>(64, slots_.size() * 2), Slot{});
  const size_t mask = slots_.size() - 1;
  for (size_t number = 0; number < count_; ++number) {
    auto [offset, length] = where_[number];
    uint64_t hash = std::hash<std::string_view>()(std::string_view(texts_).substr(offset, length));
    size_t i = size_t(hash) & mask;
    while (slots_[i].number >= 0) i = (i + 1) & mask;
    slots_[i] = {uint32_t(hash >> 32), int(number)};
  }
}

uint64_t Builder::Index::Hash(std::string_view key) { return std::hash<std::string_view>()(key); }

void Builder::Index::Prefetch(uint64_t hash) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[size_t(hash) & (slots_.size() - 1)]);
}

int Builder::Index::Intern(std::string_view key, uint64_t hash) {
  if ((count_ + 1) * 10 > slots_.size() * 7) Grow();
  const uint32_t tag = uint32_t(hash >> 32);
  const size_t mask = slots_.size() - 1;
  for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.number < 0) {
      s = {tag, int(count_)};
      where_.emplace_back(uint32_t(texts_.size()), uint32_t(key.size()));
      texts_.append(key);
      return int(count_++);
    }
    if (s.tag != tag) continue;
    auto [offset, length] = where_[size_t(s.number)];
    if (length == key.size() && texts_.compare(offset, length, key.data(), key.size()) == 0)
      return s.number;
  }
}

void Builder::Add(std::string_view run_id, std::string_view event_code, long long event_time_ms,
                  std::string_view by_value) {
  int step = StepOf(event_code);
  // An event without a time cannot be put in order with the others.
  if (step < 0 || event_time_ms <= 0 || event_time_ms < settings_.since_ms) return;
  int by = 0;
  if (!settings_.by.empty() && step == 0) {
    std::string_view value = by_value.empty() ? std::string_view(kNone) : by_value;
    by = by_index_.Intern(value);
    if (size_t(by) == by_values_.size()) by_values_.emplace_back(value);
  }
  if (pending_count_ == kAhead) Take(pending_next_);
  Pending& p = pending_[pending_next_];
  p.run_id.assign(run_id);
  p.hash = Index::Hash(run_id);
  p.event = {event_time_ms, -1, step, by};
  run_index_.Prefetch(p.hash);
  pending_next_ = (pending_next_ + 1) % kAhead;
  pending_count_ = std::min(pending_count_ + 1, kAhead);
}

void Builder::Take(size_t i) {
  Pending& p = pending_[i];
  p.event.run = run_index_.Intern(p.run_id, p.hash);
  events_.push_back(p.event);
}

// An event's run start is its time_stamp minus its time_consume, and a send
// reads the clock for each at a different moment: one run's events give
// starts some milliseconds apart (more on a busy machine). So the ids
// ("<machine>/<start>") of one machine whose starts follow each other within
// this are one installer run; two runs of an installer do not start that
// close together.
constexpr long long kRunStartSlackMs = 1000;

size_t Builder::JoinRuns() {
  struct Start {
    int machine;  // numbered, so that the sort compares integers
    long long ms;
    int run;
  };
  Index machines;
  std::vector<Start> starts;
  starts.reserve(run_index_.size());
  for (size_t r = 0; r < run_index_.size(); ++r) {
    std::string_view id = run_index_.Text(r);
    size_t slash = id.rfind('/');
    bool number = slash != std::string_view::npos && slash + 1 < id.size();
    bool minus = number && id[slash + 1] == '-';
    long long ms = 0;
    for (size_t i = slash + 1 + (minus ? 1 : 0); number && i < id.size(); ++i) {
      if (id[i] < '0' || id[i] > '9' || ms > (1LL << 56)) number = false;
      ms = ms * 10 + (id[i] - '0');
    }
    if (minus && slash + 2 >= id.size()) number = false;
    // An id of another shape is a run of its own: its whole text is its machine.
    int machine = machines.Intern(number ? id.substr(0, slash) : id);
    starts.push_back({machine, number ? (minus ? -ms : ms) : 0, int(r)});
  }
  std::sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) {
    return a.machine != b.machine ? a.machine < b.machine : a.ms < b.ms;
  });
  std::vector<int> joined(run_index_.size());
  int runs = -1;
  for (size_t i = 0; i < starts.size(); ++i) {
    if (i == 0 || starts[i].machine != starts[i - 1].machine ||
        starts[i].ms - starts[i - 1].ms > kRunStartSlackMs)
      ++runs;
    joined[size_t(starts[i].run)] = runs;
  }
  for (Event& e : events_) e.run = joined[size_t(e.run)];
  return size_t(runs + 1);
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

Result Builder::Finish() {
  const size_t n = settings_.steps.size();
  Result result;
  if (n == 0) return result;
  // The rows still waiting, oldest first.
  for (size_t k = 0; k < pending_count_; ++k)
    Take((pending_next_ + kAhead - pending_count_ + k) % kAhead);
  pending_count_ = 0;
  result.events = (long long)events_.size();
  const size_t runs = JoinRuns();
  result.runs = (long long)runs;
  Tally all(n);
  std::vector<Tally> per_value(by_values_.size(), Tally(n));
  // The events put run by run (a counting sort: runs are numbered densely).
  std::vector<size_t> first(runs + 1, 0);
  for (const Event& e : events_) ++first[size_t(e.run) + 1];
  for (size_t r = 0; r < runs; ++r) first[r + 1] += first[r];
  std::vector<const Event*> by_run(events_.size());
  {
    std::vector<size_t> at(first.begin(), first.end() - 1);
    for (const Event& e : events_) by_run[at[size_t(e.run)]++] = &e;
  }
  std::vector<std::vector<long long>> times(n);  // per step, this run's times, sorted
  Path best, path;                               // kept across runs: their vectors keep their room
  for (size_t r = 0; r < runs; ++r) {
    const auto begin = by_run.begin() + ptrdiff_t(first[r]),
               end = by_run.begin() + ptrdiff_t(first[r + 1]);
    for (auto& t : times) t.clear();
    for (auto e = begin; e != end; ++e) times[size_t((*e)->step)].push_back((*e)->time_ms);
    for (auto& t : times)
      if (t.size() > 1) std::sort(t.begin(), t.end());
    // Each time the run met the first step is a start; the one that gets
    // furthest counts, the earliest of those when several do. From a start,
    // each step is the earliest of its events not before the step before
    // (at the same millisecond the steps' order decides) and within the
    // window: taking the earliest never shortens the path.
    best.level = 0;
    best.by = 0;
    best.times.clear();
    for (size_t s = 0; s < times[0].size() && best.level < int(n); ++s) {
      if (s > 0 && times[0][s] == times[0][s - 1]) continue;
      long long start = times[0][s];
      path.level = 1;
      path.times.assign(1, start);
      for (size_t k = 1; k < n; ++k) {
        auto next = std::lower_bound(times[k].begin(), times[k].end(), path.times.back());
        if (next == times[k].end()) break;
        if (settings_.window_ms > 0 && *next - start > settings_.window_ms) break;
        path.times.push_back(*next);
        ++path.level;
      }
      if (path.level > best.level) best = path;
    }
    if (best.level == 0) continue;  // never met the first step
    if (!settings_.by.empty()) {
      // The field's value as it was on the start event the run counts from.
      for (auto e = begin; e != end; ++e)
        if ((*e)->step == 0 && (*e)->time_ms == best.times[0]) {
          best.by = (*e)->by;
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

namespace {

// A JSON string's text at `at` (just after its opening quote), when it has no
// escapes; moves `at` past the closing quote. False for anything else.
bool PlainString(std::string_view json, size_t& at, std::string_view& text) {
  size_t end = json.find_first_of("\"\\", at);
  if (end == std::string_view::npos || json[end] != '"') return false;
  text = json.substr(at, end - at);
  at = end + 1;
  return true;
}

void Space(std::string_view json, size_t& at) {
  while (at < json.size() &&
         (json[at] == ' ' || json[at] == '\t' || json[at] == '\n' || json[at] == '\r'))
    ++at;
}

}  // namespace

std::string ParamOf(std::string_view params_json, const std::string& key) {
  // The store writes a flat object of plain strings: read that in one pass;
  // anything else (escapes, numbers, nesting) is parsed in full.
  std::string_view json = params_json;
  size_t at = 0;
  Space(json, at);
  bool plain = at < json.size() && json[at++] == '{';
  while (plain) {
    Space(json, at);
    if (at < json.size() && json[at] == '}') return "";
    std::string_view name, value;
    if (at >= json.size() || json[at++] != '"' || !PlainString(json, at, name)) break;
    Space(json, at);
    if (at >= json.size() || json[at++] != ':') break;
    Space(json, at);
    if (at >= json.size() || json[at++] != '"' || !PlainString(json, at, value)) break;
    if (name == key) return std::string(value);
    Space(json, at);
    if (at < json.size() && json[at] == ',') {
      ++at;
      continue;
    }
    if (at < json.size() && json[at] == '}') return "";
    break;
  }
  auto doc = nlohmann::json::parse(params_json, nullptr, false);
  if (!doc.is_object()) return "";
  auto it = doc.find(key);
  if (it == doc.end()) return "";
  return it->is_string() ? it->get<std::string>() : it->dump();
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
