// zh_funnel_data: writes a known, repeatable set of installer runs into an
// event store: four steps with drop-offs that differ by Windows version,
// several installer versions and channels, a few runs that start twice or
// lack their first event, and late deliveries (machines that were offline).
//   zh_funnel_data --store WHERE [--runs N] [--first N] [--seed N] [--base-ms MS] [--hostile]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "store.h"

namespace {

// The same state gives the same numbers with any standard library, which the std distributions do
// not promise; the repeatable data rests on this.
struct Random {
  uint64_t state;
  uint64_t Next() {  // splitmix64
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The top 53 bits, as many as a double holds exactly, over 2^53: from 0 up to but never reaching
  // 1.
  double Unit() { return double(Next() >> 11) / double(1ull << 53); }
  // Both ends are included, and high must not be below low: Between(2, 6) adds 0 to 4 to 2.
  long long Between(long long low, long long high) {
    return low + (long long)(Next() % uint64_t(high - low + 1));
  }
};

// Step k + 1 is reached through go_on[k] and kGap[k], so a step added here needs an entry in both
// and a longer loop in main.
const char* const kSteps[] = {"setup_start", "setup_download", "setup_install", "setup_finish"};
struct Os {
  const char* version;
  double share;
  double go_on[3];  // chance to go on to the download, the install, the finish
};
// The shares add up to 1. The chances multiply along a run: on 6.1.7601 about 0.70 * 0.80 * 0.90 =
// 50% of runs finish, on 10.0.19045 about 80%.
const Os kOs[] = {{"10.0.19045", 0.38, {0.90, 0.92, 0.97}},
                  {"10.0.22631", 0.30, {0.93, 0.94, 0.98}},
                  {"10.0.22621", 0.14, {0.91, 0.93, 0.97}},
                  {"6.1.7601", 0.12, {0.70, 0.80, 0.90}},
                  {"6.3.9600", 0.06, {0.82, 0.85, 0.93}}};
const char* const kVersions[] = {"3.2.0", "3.2.1", "3.3.0"};
const char* const kChannels[] = {"web", "partner", "update"};
// Time from each step to the next, ms.
const long long kGap[3][2] = {{4'000, 90'000}, {20'000, 240'000}, {800, 20'000}};

// Builds one event with its columns and its params telling the same story: time_stamp minus
// time_consume gives run_start again. It draws from the run's generator, so adding or removing a
// draw here changes everything later in that run.
collector::StoredEvent Event(const std::string& machine, long long run_start, long long at,
                             const std::string& code, const std::string& os,
                             const std::string& version, const std::string& channel,
                             const std::string& log_id, Random& random) {
  collector::StoredEvent e;
  e.log_id = log_id;
  e.app_key = "funnel-data";
  e.event_code = code;
  e.machine = machine;
  e.run_start_ms = run_start;
  // Events with the same machine and start share this id, which is what joins them into one run.
  e.run_id = machine + "/" + std::to_string(run_start);
  e.event_time_ms = at;
  e.os_ver = os;
  e.zarazi_version = version;
  // Most arrive at once; some machines were offline and sent later, again.
  if (random.Unit() < 0.12) {
    // From 10 minutes to 30 hours late, with 2 to 6 attempts.
    e.received_ms = at + random.Between(600'000, 30LL * 3'600'000);
    e.attempts = int(random.Between(2, 6));
  } else {
    e.received_ms = at + random.Between(40, 900);
    e.attempts = 1;
  }
  nlohmann::json params = {{"log_id", log_id},
                           {"A3", machine},
                           {"time_stamp", std::to_string(at)},
                           {"time_consume", std::to_string(at - run_start)},
                           {"os_ver", os},
                           {"zarazi_version", version},
                           {"channel", channel},
                           {"report_count", std::to_string(e.attempts - 1)}};
  e.params_json = params.dump();
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  std::string where;
  long long runs = 300, first = 0, seed = 1, base_ms = 1'796'000'000'000;  // 2026-11-28
  bool hostile = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    // Takes no value, so it is handled before the check for one.
    if (arg == "--hostile") {
      hostile = true;
      continue;
    }
    if (!v) {
      std::fprintf(stderr, "zh_funnel_data: %s needs a value\n", arg.c_str());
      return 2;
    }
    ++i;
    if (arg == "--store")
      where = v;
    else if (arg == "--runs")
      runs = std::atoll(v);
    else if (arg == "--first")
      first = std::atoll(v);
    else if (arg == "--seed")
      seed = std::atoll(v);
    else if (arg == "--base-ms")
      base_ms = std::atoll(v);
    else {
      std::fprintf(stderr, "zh_funnel_data: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  std::string error;
  auto store = collector::EventStore::Open(where, error);
  if (!store) {
    std::fprintf(stderr, "zh_funnel_data: %s\n", error.c_str());
    return 1;
  }
  std::vector<collector::StoredEvent> batch;
  long long stored = 0, newest = 0;
  // Notes the newest receive time before the batch is cleared, since the hostile events are placed
  // after it. Duplicates are not counted as stored. A failed write ends the program; batches
  // written earlier are not undone here.
  auto flush = [&] {
    for (const auto& e : batch) newest = std::max(newest, e.received_ms);
    int duplicates = 0;
    if (store->Put(batch, duplicates, error) == collector::PutResult::kFailed) {
      std::fprintf(stderr, "zh_funnel_data: %s\n", error.c_str());
      std::exit(1);
    }
    stored += (long long)batch.size() - duplicates;
    batch.clear();
  };
  for (long long r = first; r < first + runs; ++r) {
    // Each run has a generator of its own, seeded from the seed and the run's number. Run 300 is
    // thus the same whether it comes from --runs 400 or from --first 300, given the same seed and
    // base time.
    Random random{uint64_t(seed) * 0x100000001B3ull ^ uint64_t(r)};
    double pick = random.Unit();
    const Os* os = &kOs[0];
    // Takes shares off pick until it drops below zero: 0.72 leaves 0.34, then 0.04, then -0.10,
    // which picks the third. If rounding leaves it above zero to the end, the last entry stands.
    for (const Os& o : kOs) {
      os = &o;
      if ((pick -= o.share) < 0) break;
    }
    std::string machine = "M" + std::to_string(100000 + r);
    std::string version = kVersions[random.Next() % 3];
    std::string channel = kChannels[random.Next() % 3];
    // Slots of 23 s with up to 20 s of jitter keep the starts in order, at least 3 s apart.
    long long run_start = base_ms + r * 23'000 + random.Between(0, 20'000);
    long long at = run_start + random.Between(200, 1500);
    std::string id = "L" + std::to_string(seed) + "-" + std::to_string(r) + "-";
    int n = 0;
    // The run still goes on to later steps, so the store gets runs whose first step is missing.
    bool lost_start = random.Unit() < 0.02;  // its first event never arrived
    if (!lost_start)
      batch.push_back(Event(machine, run_start, at, kSteps[0], os->version, version, channel,
                            id + std::to_string(n++), random));
    // Has the same run_start, so it is a second first step within one run. at does not move, so
    // this event, up to 8 s on, can fall after a download that came 4 s on.
    if (random.Unit() < 0.05)  // the user started the installer again
      batch.push_back(Event(machine, run_start, at + random.Between(1000, 8000), kSteps[0],
                            os->version, version, channel, id + std::to_string(n++), random));
    for (int k = 0; k < 3; ++k) {
      // Stops at the first step not taken, so no later step is reached without the ones between.
      if (random.Unit() >= os->go_on[k]) break;
      at += random.Between(kGap[k][0], kGap[k][1]);
      batch.push_back(Event(machine, run_start, at, kSteps[k + 1], os->version, version, channel,
                            id + std::to_string(n++), random));
    }
    // A code outside kSteps, half a second after the last step reached.
    if (random.Unit() < 0.03)
      batch.push_back(Event(machine, run_start, at + 500, "setup_error", os->version, version,
                            channel, id + std::to_string(n++), random));
    // Tested between runs, so a run is not split over two batches; a run adds at most 6 events.
    if (batch.size() >= 5000) flush();
  }
  // Adds one run whose machine, os and second event code hold HTML. Shown as text they do nothing;
  // taken as markup, the script would set window.__pwned.
  if (hostile) {
    // Received last, so that they head the page's newest events.
    for (const auto& e : batch) newest = std::max(newest, e.received_ms);
    Random random{uint64_t(seed) ^ 0xABCDEFull};
    long long run_start = base_ms + (first + runs) * 23'000;
    const std::string machine = "M<b>x</b>";
    batch.push_back(Event(machine, run_start, run_start + 300, kSteps[0], "<i>os</i>", "3.3.0",
                          "web", "H" + std::to_string(seed) + "-0", random));
    batch.push_back(
        Event(machine, run_start, run_start + 900,
              "<script>window.__pwned=1</script><img src=x onerror=\"window.__pwned=2\">",
              "<i>os</i>", "3.3.0", "web", "H" + std::to_string(seed) + "-1", random));
    // The last two in the batch are the events just added. Their drawn delays are replaced so that
    // they come at least a second after the newest event of this program run, the second after the
    // first.
    for (size_t i = batch.size() - 2; i < batch.size(); ++i)
      batch[i].received_ms = newest + 1000 + (long long)i, batch[i].attempts = 1;
  }
  if (!batch.empty()) flush();
  std::printf("%lld events stored\n", stored);
  return 0;
}
