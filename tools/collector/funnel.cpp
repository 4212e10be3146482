#include "funnel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

namespace collector::funnel {

bool IsColumn(const std::string& by) {
  return by == "os_ver" || by == "zarazi_version" || by == "dev_edition" || by == "oversea";
}

std::optional<double> Percentile(std::vector<long long>& values, double p) {
  if (values.empty()) return std::nullopt;
  double rank = p * double(values.size() - 1);
  size_t low = size_t(std::floor(rank));
  size_t high = std::min(low + 1, values.size() - 1);
  double fraction = rank - double(low);
  // The two ranks alone are put in place (a few hundred thousand times to
  // the next step need no full sort): the one above `low` is the least of
  // what nth_element left after it.
  const auto at = values.begin() + ptrdiff_t(low);
  std::nth_element(values.begin(), at, values.end());
  const long long below = *at;
  const long long above = high == low ? below : *std::min_element(at + 1, values.end());
  return double(below) + (double(above) - double(below)) * fraction;
}

Builder::Builder(Settings settings) : settings_(std::move(settings)) {}

int Builder::StepOf(std::string_view code) const {
  for (size_t i = 0; i < settings_.steps.size(); ++i)
    if (settings_.steps[i] == code) return int(i);
  return -1;
}

void Builder::Index::Grow() {
  slots_.assign(std::max<size_t>(1024, slots_.size() * 2), Slot{});
  const size_t mask = slots_.size() - 1;
  for (size_t number = 0; number < hashes_.size(); ++number) {
    const uint64_t hash = hashes_[number];
    size_t i = size_t(hash) & mask;
    while (slots_[i].number >= 0) i = (i + 1) & mask;
    slots_[i] = {uint32_t(hash >> 32), int(number)};
  }
}

uint64_t Builder::Index::Hash(std::string_view key) {
  // Eight bytes at a time, each mixed in by a multiplication: the keys are
  // short ids, and both halves of the hash are used (slot and tag).
  const char* p = key.data();
  size_t n = key.size();
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (uint64_t(n) * 0xFF51AFD7ED558CCDull);
  auto mix = [&h](uint64_t word) {
    h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  };
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    mix(word);
  }
  if (n > 0) {
    uint64_t word = 0;
    std::memcpy(&word, p, n);
    mix(word);
  }
  h *= 0x94D049BB133111EBull;
  return h ^ (h >> 32);
}

void Builder::Index::Prefetch(uint64_t hash) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[size_t(hash) & (slots_.size() - 1)]);
}

int Builder::Index::Intern(std::string_view key, uint64_t hash) {
  if ((hashes_.size() + 1) * 10 > slots_.size() * 7) Grow();
  const uint32_t tag = uint32_t(hash >> 32);
  const size_t mask = slots_.size() - 1;
  for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.number < 0) {
      s = {tag, int(hashes_.size())};
      where_.emplace_back(uint32_t(texts_.size()), uint32_t(key.size()));
      hashes_.push_back(hash);
      texts_.append(key);
      return s.number;
    }
    if (s.tag != tag) continue;
    auto [offset, length] = where_[size_t(s.number)];
    if (length == key.size() && texts_.compare(offset, length, key.data(), key.size()) == 0)
      return s.number;
  }
}

namespace {

// An installer run's id is "<machine>/<start>", the start in ms since 1970
// (negative near 1970: a run without LogInit). An id of another shape is a
// run of its own: its whole text is its machine.
void SplitRunId(std::string_view id, std::string_view& machine, long long& start) {
  size_t slash = id.rfind('/');
  bool number = slash != std::string_view::npos && slash + 1 < id.size();
  bool minus = number && id[slash + 1] == '-';
  long long ms = 0;
  for (size_t i = slash + 1 + (minus ? 1 : 0); number && i < id.size(); ++i) {
    if (id[i] < '0' || id[i] > '9' || ms > (1LL << 56)) number = false;
    ms = ms * 10 + (id[i] - '0');
  }
  if (minus && slash + 2 >= id.size()) number = false;
  machine = number ? id.substr(0, slash) : id;
  start = number ? (minus ? -ms : ms) : 0;
}

}  // namespace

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
  std::string_view machine;
  long long start = 0;
  SplitRunId(run_id, machine, start);
  if (pending_count_ == kAhead) Take(pending_next_);
  Pending& p = pending_[pending_next_];
  p.machine.assign(machine);
  p.hash = Index::Hash(machine);
  p.event = {event_time_ms, start, -1, step, by};
  machine_index_.Prefetch(p.hash);
  pending_next_ = (pending_next_ + 1) % kAhead;
  pending_count_ = std::min(pending_count_ + 1, kAhead);
}

void Builder::Take(size_t i) {
  Pending& p = pending_[i];
  p.event.machine = machine_index_.Intern(p.machine, p.hash);
  events_.push_back(p.event);
}

// An event's run start is its time_stamp minus its time_consume, and a send
// reads the clock for each at a different moment: one run's events give
// starts some milliseconds apart (more on a busy machine). So the starts of
// one machine that follow each other within this are one installer run; two
// runs of an installer do not start that close together.
constexpr long long kRunStartSlackMs = 1000;

size_t Builder::JoinRuns(std::vector<uint32_t>& order, std::vector<uint32_t>& first) const {
  // The events machine by machine (a counting sort: machines are numbered
  // densely; rows keep their order), then by start within each.
  const size_t machines = machine_index_.size();
  std::vector<uint32_t> at(machines + 1, 0);
  for (size_t i = 0; i < events_.size(); ++i) ++at[size_t(events_[i].machine) + 1];
  for (size_t m = 0; m < machines; ++m) at[m + 1] += at[m];
  order.resize(events_.size());
  {
    std::vector<uint32_t> next(at.begin(), at.end() - 1);
    for (size_t i = 0; i < events_.size(); ++i)
      order[next[size_t(events_[i].machine)]++] = uint32_t(i);
  }
  auto earlier = [this](uint32_t a, uint32_t b) {
    return events_[a].start_ms < events_[b].start_ms;
  };
  first.clear();
  for (size_t m = 0; m < machines; ++m) {
    const auto begin = order.begin() + at[m], end = order.begin() + at[m + 1];
    if (!std::is_sorted(begin, end, earlier)) {
      if (end - begin <= 32) {  // an insertion sort, stable like the other
        for (auto i = begin + 1; i != end; ++i)
          for (auto j = i; j != begin && earlier(*j, *(j - 1)); --j) std::iter_swap(j, j - 1);
      } else {
        std::stable_sort(begin, end, earlier);
      }
    }
    for (auto i = begin; i != end; ++i)
      if (i == begin || events_[*i].start_ms - events_[*(i - 1)].start_ms > kRunStartSlackMs)
        first.push_back(uint32_t(i - order.begin()));
  }
  first.push_back(uint32_t(order.size()));
  return first.size() - 1;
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
  std::vector<uint32_t> by_run, first;  // event numbers run by run; where each run's begin
  const size_t runs = JoinRuns(by_run, first);
  result.runs = (long long)runs;
  Tally all(n);
  std::vector<Tally> per_value(by_values_.size(), Tally(n));
  std::vector<std::vector<long long>> times(n);  // per step, this run's times, sorted
  Path best, path;                               // kept across runs: their vectors keep their room
  for (size_t r = 0; r < runs; ++r) {
    const auto begin = by_run.begin() + ptrdiff_t(first[r]),
               end = by_run.begin() + ptrdiff_t(first[r + 1]);
    for (auto& t : times) t.clear();
    for (auto e = begin; e != end; ++e) {
      const Event& event = events_[*e];
      times[size_t(event.step)].push_back(event.time_ms);
    }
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
      // The field's value as it was on the start event the run counts from
      // (of several at that time, the one met first).
      uint32_t chosen = UINT32_MAX;
      for (auto e = begin; e != end; ++e) {
        const Event& event = events_[*e];
        if (event.step == 0 && event.time_ms == best.times[0] && *e < chosen) {
          chosen = *e;
          best.by = event.by;
        }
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
  if (!delays_.empty()) out.max_ms = *std::max_element(delays_.begin(), delays_.end());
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
