#pragma once
// The install funnel: which installer runs reached each step in order, how
// many were lost between steps and how long each step took, overall and per
// value of one field; how late events arrived. Pure: rows in, figures out.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace collector::funnel {

struct Settings {
  std::vector<std::string> steps;  // event codes, in the order a run meets them
  long long window_ms = 0;         // later steps count within this of the first; 0: no limit
  long long since_ms = 0;          // events before this are left out; 0: all
  std::string by;                  // os_ver, zarazi_version, ... or a parameter's name; "" none
};

// The columns of the store that --by reads directly; any other name is a key
// inside the parameters.
bool IsColumn(const std::string& by);

struct Step {
  std::string name;
  long long reached = 0;
  std::optional<double> from_first;     // reached / reached at the first step
  std::optional<double> from_previous;  // reached / reached at the step before
  long long dropped = 0;                // reached the step before, not this one
  // Time from this step to the next, over the runs that reached the next.
  std::optional<double> median_to_next_ms, p90_to_next_ms;
};

struct Breakdown {
  std::string value;  // the field's value on the run's first step
  std::vector<Step> steps;
};

struct Result {
  std::vector<Step> steps;
  std::vector<Breakdown> by;  // most runs first; the rest summed into kOther
  long long runs = 0;         // runs with any of the steps' events
  long long events = 0;       // events considered
};

inline constexpr const char* kOther = "(other)";
inline constexpr const char* kNone = "(none)";
inline constexpr size_t kMaxColumns = 10;  // --by values shown before "(other)"

// Takes the rows one at a time (runs are told apart by their id), then works
// the funnel out. Events of other codes, without a time or before --since are
// ignored.
class Builder {
 public:
  explicit Builder(Settings settings);
  void Add(std::string_view run_id, std::string_view event_code, long long event_time_ms,
           std::string_view by_value);
  Result Finish();

 private:
  struct Event {
    long long time_ms;
    long long start_ms;  // the run's start, from its id
    int machine;         // the id's machine, numbered
    int step;
    int by;  // index into by_values_
  };
  // Texts numbered densely in the order first met: an open-addressing table
  // over one buffer of the texts (a million rows make a few hundred thousand
  // machines; a node per text costs more than the query).
  class Index {
   public:
    static uint64_t Hash(std::string_view key);
    // Its number, a new one when first met; `hash` is Hash(key).
    int Intern(std::string_view key, uint64_t hash);
    int Intern(std::string_view key) { return Intern(key, Hash(key)); }
    // Asks for the slot a key of this hash starts at to be brought into the cache.
    void Prefetch(uint64_t hash) const;
    size_t size() const { return where_.size(); }

   private:
    struct Slot {        // small, so that the table stays in the cache
      uint32_t tag = 0;  // the hash's high half
      int number = -1;
    };
    void Grow();
    std::vector<Slot> slots_;
    std::vector<std::pair<uint32_t, uint32_t>> where_;  // per number: offset, length in texts_
    std::vector<uint64_t> hashes_;                      // per number: growing needs no text
    std::string texts_;
  };
  int StepOf(std::string_view code) const;
  void Take(size_t pending);
  size_t JoinRuns(std::vector<uint32_t>& order, std::vector<uint32_t>& first) const;

  // Rows wait a little before their machine is looked up, so that the
  // table's slot for it is fetched from memory meanwhile.
  struct Pending {
    std::string machine;
    uint64_t hash = 0;
    Event event{};
  };
  static constexpr size_t kAhead = 16;
  Pending pending_[kAhead];
  size_t pending_count_ = 0, pending_next_ = 0;

  // A million events, kept in blocks: growing copies none of them (a vector
  // copies all, into memory it touches for the first time).
  class Events {
   public:
    void push_back(const Event& e) {
      if (size_ % kBlock == 0) blocks_.emplace_back(new Event[kBlock]);
      blocks_.back()[size_++ % kBlock] = e;
    }
    size_t size() const { return size_; }
    const Event& operator[](size_t i) const { return blocks_[i / kBlock][i % kBlock]; }

   private:
    static constexpr size_t kBlock = 1 << 14;
    std::vector<std::unique_ptr<Event[]>> blocks_;
    size_t size_ = 0;
  };

  Settings settings_;
  Index machine_index_;
  Events events_;
  Index by_index_;
  std::vector<std::string> by_values_;
};

// How late events arrived: received minus event time, and the attempts.
struct Bucket {
  std::string label;
  long long count = 0;
};
struct Lateness {
  long long events = 0;
  std::vector<Bucket> delay;  // by how late, the early (clock ahead) first
  std::optional<double> median_ms, p90_ms, p99_ms;
  std::optional<long long> max_ms;
  std::vector<Bucket> attempts;  // 1, 2, 3, 4, 5+
};
class LatenessBuilder {
 public:
  void Add(long long received_ms, long long event_time_ms, int attempts);
  Lateness Finish();

 private:
  std::vector<long long> delays_;
  long long attempts_[5] = {};
};

// One of the newest events, for the page's list.
struct NewestEvent {
  long long received_ms = 0, event_time_ms = 0;
  int attempts = 0;
  std::string event_code, machine, os_ver, zarazi_version, run_id;
};
struct NewestFilter {  // exact matches; "" matches all
  std::string event_code, machine, os_ver;
};
inline constexpr int kNewestShown = 50;

// Linear between the closest ranks (p in [0,1]); none for no values. Reorders.
std::optional<double> Percentile(std::vector<long long>& values, double p);

// "2026-12-25", "2026-12-25T08:30", "2026-12-25 08:30:15", with an optional
// trailing Z; always UTC. False when it is none of these.
bool ParseUtc(const std::string& text, long long& ms);
// A parameter's value in the params JSON object, as text ("" when absent;
// a value that is not a string as its JSON).
std::string ParamOf(std::string_view params_json, const std::string& key);
// Splits "a,b,c" into steps; false when a step is empty or repeated.
bool ParseSteps(const std::string& text, std::vector<std::string>& steps);

}  // namespace collector::funnel
