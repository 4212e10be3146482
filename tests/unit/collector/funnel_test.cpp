/*
 * Feeds small sets of events to the funnel counting and compares the results with numbers worked
 * out by hand. Events go one at a time into a Builder made from Settings, and Finish turns them
 * into steps reached, ratios, medians and a breakdown by value; LatenessBuilder follows the same
 * add-then-finish path for delays and attempts. The order of the Add calls is part of several
 * tests, since rows need not come in time order. The remaining tests take the text helpers alone:
 * dates, step lists, durations, percentages and stored JSON.
 */
#include "funnel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "funnel_report.h"

namespace collector::funnel {
namespace {

// One event in the order Builder::Add takes it: run id, step code, time in ms and breakdown value.
struct Row {
  const char* run;
  const char* code;
  long long t;
  const char* by = "";
};

constexpr long long kMin = 60'000;

// One table row: the settings, the events and what the steps a, b and c should give. A window of 0
// sets no limit. The last median is empty throughout, as no step follows c.
struct FunnelCase {
  const char* name;
  long long window_min;
  long long since_ms;
  std::vector<Row> rows;
  std::vector<long long> reached;
  std::vector<std::optional<double>> median_to_next;  // per step, ms
  long long runs;
};

TEST(Funnel, CountsRunsThatReachEachStepInOrder) {
  const std::optional<double> none;
  // In an id such as "m1/5000" the part after the slash is the start in ms, and close starts of
  // one machine join into one run. In the second case the starts 274, 282 and 290 (last digits)
  // are 16 ms apart at most, so it is one run, with medians 359 - 314 = 45 and 400 - 359 = 41. In
  // the third, 5000 and 6001 are 1001 ms apart and stay two runs. In the --since case, r1's "a"
  // falls away but its "b" remains, so one run is seen that reaches nothing.
  const FunnelCase cases[] = {
      {"empty data", 0, 0, {}, {0, 0, 0}, {none, none, none}, 0},
      {"one run's events give starts some ms apart (two clock reads a send): one run",
       0,
       0,
       {{"m1/1798222490282", "a", 1798222490314},
        {"m1/1798222490274", "b", 1798222490359},
        {"m1/1798222490290", "c", 1798222490400}},
       {1, 1, 1},
       {45.0, 41.0, none},
       1},
      {"starts more than a second apart, or of two machines, are two runs",
       0,
       0,
       {{"m1/5000", "a", 5100},
        {"m1/6001", "b", 6200},
        {"m2/5000", "a", 5100},
        {"m3/5000", "a", 5100},
        {"m3/5010", "b", 5200}},
       {3, 1, 0},
       {100.0, none, none},
       4},
      {"starts near 1970 (no LogInit) join with negative ones; other ids stay apart",
       0,
       0,
       {{"m1/-4", "a", 10}, {"m1/3", "b", 20}, {"odd", "a", 10}, {"odd/x", "b", 20}},
       {2, 1, 0},
       {10.0, none, none},
       3},
      {"order matters: a step before the first does not count, nor one out of order",
       0,
       0,
       {{"r1", "b", 10}, {"r1", "a", 20}, {"r2", "a", 10}, {"r2", "c", 20}, {"r2", "b", 30}},
       {2, 1, 0},
       {20.0, none, none},
       2},
      {"window edge: exactly the window counts, a millisecond more does not",
       1,
       0,
       {{"r1", "a", 1000}, {"r1", "b", 1000 + kMin}, {"r2", "a", 1000}, {"r2", "b", 1001 + kMin}},
       {2, 1, 0},
       {double(kMin), none, none},
       2},
      {"the window runs from the first step, not from the step before",
       1,
       0,
       {{"r1", "a", 1000}, {"r1", "b", 1000 + 40'000}, {"r1", "c", 1000 + 80'000}},
       {1, 1, 0},
       {40'000.0, none, none},
       1},
      {"a repeated first step: the start that gets furthest counts",
       10,
       0,
       {{"r1", "a", 1000}, {"r1", "a", 1000 + 100 * kMin}, {"r1", "b", 1000 + 105 * kMin}},
       {1, 1, 0},
       {5.0 * kMin, none, none},
       1},
      {"a repeated first step: of starts that get as far, the earliest counts",
       0,
       0,
       {{"r1", "a", 1000}, {"r1", "a", 1010}, {"r1", "b", 1030}},
       {1, 1, 0},
       {30.0, none, none},
       1},
      {"a repeated later step counts once, its earliest time",
       0,
       0,
       {{"r1", "a", 1000}, {"r1", "b", 1010}, {"r1", "b", 1020}, {"r1", "c", 1030}},
       {1, 1, 1},
       {10.0, 20.0, none},
       1},
      {"runs without the first step are seen but reach nothing",
       0,
       0,
       {{"r1", "b", 1000}, {"r1", "c", 2000}, {"r2", "a", 1000}},
       {1, 0, 0},
       {none, none, none},
       2},
      {"steps at the same millisecond are in the steps' order",
       0,
       0,
       {{"r1", "b", 5000}, {"r1", "a", 5000}, {"r1", "c", 5000}},
       {1, 1, 1},
       {0.0, 0.0, none},
       1},
      {"events before --since, without a time or of other codes are left out",
       0,
       10'000,
       {{"r1", "a", 5000}, {"r1", "b", 20'000}, {"r2", "a", 0}, {"r3", "x", 20'000}},
       {0, 0, 0},
       {none, none, none},
       1},
      {"median time to next over the runs that got there",
       0,
       0,
       {{"r1", "a", 1000},
        {"r1", "b", 1100},
        {"r2", "a", 1000},
        {"r2", "b", 1300},
        {"r3", "a", 1000}},
       {3, 2, 0},
       {200.0, none, none},
       3},
  };
  for (const auto& c : cases) {
    Settings s;
    s.steps = {"a", "b", "c"};
    // The table gives minutes and Settings takes milliseconds: 1 becomes 60'000, so an "a" at 1000
    // allows a "b" up to 61'000.
    s.window_ms = c.window_min * kMin;
    s.since_ms = c.since_ms;
    Builder builder(s);
    for (const auto& r : c.rows) builder.Add(r.run, r.code, r.t, r.by);
    Result result = builder.Finish();
    // An assertion that ends the test, because the loop below indexes three steps.
    ASSERT_EQ(result.steps.size(), 3u) << c.name;
    EXPECT_EQ(result.runs, c.runs) << c.name;
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(result.steps[k].reached, c.reached[k]) << c.name << ", step " << k;
      // Both sides are optional: an empty median equals another empty one but not 0.0, which is a
      // real result when steps share a millisecond.
      EXPECT_EQ(result.steps[k].median_to_next_ms, c.median_to_next[k]) << c.name << ", step " << k;
    }
  }
}

TEST(Funnel, ConversionAndDropOff) {
  Settings s;
  s.steps = {"a", "b", "c"};
  Builder builder(s);
  // 4 start, 2 go on, 1 finishes.
  for (const char* run : {"r1", "r2", "r3", "r4"}) builder.Add(run, "a", 1000, "");
  builder.Add("r1", "b", 2000, "");
  builder.Add("r2", "b", 2000, "");
  builder.Add("r1", "c", 3000, "");
  Result r = builder.Finish();
  // from_first divides by the runs at the first step, from_previous by those at the step before:
  // for c that is 1/4 and 1/2. dropped counts the runs lost on the way to a step, so it is 0 for
  // the first. These fractions are exact in binary, so plain equality will do.
  EXPECT_EQ(r.steps[0].from_first, 1.0);
  EXPECT_EQ(r.steps[0].dropped, 0);
  EXPECT_EQ(r.steps[1].from_first, 0.5);
  EXPECT_EQ(r.steps[1].from_previous, 0.5);
  EXPECT_EQ(r.steps[1].dropped, 2);
  EXPECT_EQ(r.steps[2].from_first, 0.25);
  EXPECT_EQ(r.steps[2].from_previous, 0.5);
  EXPECT_EQ(r.steps[2].dropped, 1);

  // A builder that was given nothing still reports its steps, which is why they can be indexed
  // here.
  Builder empty(s);
  Result none = empty.Finish();
  EXPECT_FALSE(none.steps[0].from_first);  // no runs: no ratio, not 0% nor a division by zero
  EXPECT_FALSE(none.steps[1].from_previous);
  EXPECT_EQ(FormatPercent(none.steps[1].from_first), "-");
}

TEST(Funnel, BreakdownByTheFirstStepsValue) {
  Settings s;
  s.steps = {"a", "b"};
  s.by = "os";
  Builder builder(s);
  // Value k has 12 - k runs; every run of an even value goes on to b. The
  // value on b's events (here "later") is not the run's.
  for (int k = 0; k < 12; ++k)
    for (int i = 0; i < 12 - k; ++i) {
      // The ids have no slash and differ for each k and i, so no two of these runs are joined.
      std::string run = "v" + std::to_string(k) + "-" + std::to_string(i);
      builder.Add(run, "a", 1000, "os" + std::to_string(k));
      if (k % 2 == 0) builder.Add(run, "b", 2000, "later");
    }
  builder.Add("x", "a", 1000, "");  // no value
  Result r = builder.Finish();
  // The values with the most runs get a column each, largest first, and the rest share one more.
  // The left-over numbers below hold for a kMaxColumns of 10; a change to it needs new ones.
  ASSERT_EQ(r.by.size(), kMaxColumns + 1);
  EXPECT_EQ(r.by[0].value, "os0");
  EXPECT_EQ(r.by[0].steps[0].reached, 12);
  EXPECT_EQ(r.by[0].steps[1].reached, 12);
  EXPECT_EQ(r.by[1].value, "os1");
  EXPECT_EQ(r.by[1].steps[1].reached, 0);
  // Left over: os10 (2 runs, to b), os11 (1 run) and the run without a value.
  EXPECT_EQ(r.by.back().value, kOther);
  EXPECT_EQ(r.by.back().steps[0].reached, 4);
  EXPECT_EQ(r.by.back().steps[1].reached, 2);
  long long sum = 0;
  for (const auto& b : r.by) sum += b.steps[0].reached;
  // No run is lost or counted twice by the split: the columns hold 12 + 11 + ... + 3 = 75 and the
  // left-over 4, which makes the 79 runs added.
  EXPECT_EQ(sum, r.steps[0].reached);
}

TEST(Funnel, ManyMachinesAndOneWithManyRuns) {
  Settings s;
  s.steps = {"a", "b", "c"};
  Builder builder(s);
  // 3000 machines with a run each, their first steps all met before any
  // second one (the store's rows come step by step); the even ones go on,
  // their start read up to 6 ms later.
  constexpr int kMachines = 3000;
  // Neighbouring machines have starts 1 ms apart, so runs joined by start alone, without the
  // machine, would give far too few.
  for (int i = 0; i < kMachines; ++i)
    builder.Add("m" + std::to_string(i) + "/" + std::to_string(1'000'000 + i), "a", 2'000'000 + i,
                "");
  for (int i = 0; i < kMachines; i += 2)
    builder.Add("m" + std::to_string(i) + "/" + std::to_string(1'000'000 + i + i % 7), "b",
                2'000'100 + i, "");
  // One machine's 60 runs, 10 s apart, met newest first, each event's start
  // off by a few ms: run j goes to b in 10 + j ms, every third on to c.
  constexpr long long kBusy = 1'800'000'000'000;
  for (int j = 59; j >= 0; --j) {
    const long long start = kBusy + j * 10'000;
    // The three events of a run carry starts at +2, -2 and +1 ms, 4 ms apart at most, while the
    // next run is about 10'000 ms away. They must join within a run and never across two.
    auto id = [&](int off) { return "busy/" + std::to_string(start + off); };
    builder.Add(id(2), "a", start + 10, "");
    builder.Add(id(-2), "b", start + 20 + j, "");
    if (j % 3 == 0) builder.Add(id(1), "c", start + 100, "");
  }
  Result r = builder.Finish();
  EXPECT_EQ(r.runs, kMachines + 60);
  EXPECT_EQ(r.steps[0].reached, kMachines + 60);
  // Half of the 3000 machines, 1500, and all 60 busy runs reach b. The 20 at c are the busy runs
  // with j = 0, 3, ..., 57.
  EXPECT_EQ(r.steps[1].reached, kMachines / 2 + 60);
  EXPECT_EQ(r.steps[2].reached, 20);
  // b to c: 80 - j for j = 0, 3, ..., 57; the 10th and 11th of 20 sorted.
  EXPECT_EQ(r.steps[1].median_to_next_ms, 51.5);
}

TEST(Funnel, OfFirstStepsAtOneTimeTheValueMetFirstCounts) {
  // Two first-step events of one run at the same millisecond, their starts
  // read a little apart (in either order): the value of the row met first.
  struct Case {
    const char* first_id;
    const char* second_id;
  } cases[] = {{"m/1000", "m/990"}, {"m/990", "m/1000"}};
  for (const auto& c : cases) {
    Settings s;
    s.steps = {"a", "b"};
    s.by = "os";
    Builder builder(s);
    builder.Add(c.first_id, "a", 5000, "met first");
    builder.Add(c.second_id, "a", 5000, "met second");
    // Start 995 is 5 ms from both first steps, so it joins them whichever came first, and the run
    // count must stay 1.
    builder.Add("m/995", "b", 6000, "");
    Result r = builder.Finish();
    EXPECT_EQ(r.runs, 1) << c.first_id;
    // With a single value there is nothing left over, so no kOther column is added.
    ASSERT_EQ(r.by.size(), 1u) << c.first_id;
    EXPECT_EQ(r.by[0].value, "met first") << c.first_id;
    EXPECT_EQ(r.by[0].steps[1].reached, 1) << c.first_id;
  }
}

// A percentile lies at position p * (n - 1) of the sorted values, with a straight line between
// neighbours. For 1, 2, 3, 4 and 0.9 that is 2.7, so 3 + 0.7 = 3.7; for 10 and 20 it is 10 + 0.9 *
// 10 = 19. No values give no result, not 0.
TEST(Funnel, PercentilesOnFewValues) {
  struct Case {
    std::vector<long long> values;
    std::optional<double> p50, p90;
  } cases[] = {
      {{}, std::nullopt, std::nullopt},
      {{7}, 7.0, 7.0},
      {{20, 10}, 15.0, 19.0},
      {{4, 1, 3, 2}, 2.5, 3.7},
  };
  for (auto& c : cases) {
    // Each call has its own copy, so the second result does not depend on the order in which the
    // first may leave the values.
    auto a = c.values, b = c.values;
    auto p50 = Percentile(a, 0.5), p90 = Percentile(b, 0.9);
    ASSERT_EQ(p50.has_value(), c.p50.has_value()) << c.values.size();
    if (!p50) continue;
    EXPECT_DOUBLE_EQ(*p50, *c.p50) << c.values.size();
    EXPECT_DOUBLE_EQ(*p90, *c.p90) << c.values.size();
  }
}

TEST(Funnel, LatenessBucketsAndAttempts) {
  // Add takes the arrival time, the event's own time and the attempt number. The delay is the
  // first less the second: here -1000, 9999, 10'000 and 86'400'000 ms.
  LatenessBuilder b;
  b.Add(1000, 2000, 1);               // clock ahead
  b.Add(10'999, 1000, 1);             // just under 10 s
  b.Add(11'000, 1000, 2);             // 10 s exactly: the next bucket
  b.Add(1000 + 86'400'000, 1000, 9);  // a day: over; 9 attempts count as 5+
  b.Add(5000, 0, 3);                  // no event time: left out
  Lateness l = b.Finish();
  EXPECT_EQ(l.events, 4);
  std::vector<long long> delay;
  for (const auto& x : l.delay) delay.push_back(x.count);
  // A negative delay has the first bucket to itself, and each lower bound belongs to its bucket:
  // 9999 falls in the second, 10'000 in the third.
  EXPECT_EQ(delay, (std::vector<long long>{1, 1, 1, 0, 0, 0, 1}));
  std::vector<long long> attempts;
  for (const auto& x : l.attempts) attempts.push_back(x.count);
  // The buckets are 1, 2, 3, 4 and 5 or more attempts. The event with 3 attempts had no time, so
  // it is missing here as well.
  EXPECT_EQ(attempts, (std::vector<long long>{2, 1, 0, 0, 1}));
  EXPECT_EQ(l.max_ms, 86'400'000);
}

TEST(Funnel, ParsesUtcDates) {
  // The time may be left out, but once begun it needs hours and minutes; seconds are optional and
  // take two digits. Dates are checked against the calendar, so 29 February passes in 2024 and
  // fails in 2025.
  struct Case {
    const char* text;
    bool ok;
    long long ms;
  } cases[] = {
      {"1970-01-01", true, 0},
      {"2026-12-25", true, 1'798'156'800'000},
      {"2026-12-25T08:30", true, 1'798'156'800'000 + (8 * 60 + 30) * 60'000ll},
      {"2026-12-25 08:30:15Z", true, 1'798'156'800'000 + (8 * 3600 + 30 * 60 + 15) * 1000ll},
      {"2024-02-29", true, 1'709'164'800'000},
      {"2025-02-29", false, 0},
      {"2026-13-01", false, 0},
      {"2026-12-25T24:00", false, 0},
      {"2026-12-25T08", false, 0},
      {"2026-12-25T08:30:1", false, 0},
      {"26-12-25", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    // Starts at -1 so that a parser which reports success without setting the value fails even for
    // 1970-01-01, where 0 is expected.
    long long ms = -1;
    EXPECT_EQ(ParseUtc(c.text, ms), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(ms, c.ms) << c.text;
      // The way back is compared by its first ten characters, the date, as the inputs write the
      // time in different forms.
      EXPECT_EQ(FormatUtc(ms).substr(0, 10), std::string(c.text).substr(0, 10)) << c.text;
    }
  }
}

TEST(Funnel, ParsesSteps) {
  std::vector<std::string> steps;
  EXPECT_TRUE(ParseSteps("a,b,c", steps));
  EXPECT_EQ(steps, (std::vector<std::string>{"a", "b", "c"}));
  // Empty names, also the one after a trailing comma, and repeated names are refused.
  for (const char* bad : {"", "a,,b", "a,b,", "a,b,a"}) EXPECT_FALSE(ParseSteps(bad, steps)) << bad;
}

// Values just below a change of unit must not round up into it: 3'599'400 ms is 3599.4 s and reads
// "59 min 59 s", not 60 s.
TEST(Funnel, WordsForNumbers) {
  struct Case {
    std::optional<double> ms;
    const char* text;
  } cases[] = {{std::nullopt, "-"},       {999.4, "999 ms"},
               {12'340, "12.3 s"},        {59'940, "59.9 s"},
               {185'000, "3 min 05 s"},   {3'599'400, "59 min 59 s"},
               {7'380'000, "2 h 03 min"}, {3 * 86'400'000.0 + 4 * 3'600'000, "3 d 4 h"}};
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.ms), c.text) << c.text;
  EXPECT_EQ(FormatPercent(0.8731), "87.3%");
}

// The key has to be one of the outermost object: the same word inside a text value, a nested
// object or an array does not count. Escapes are resolved in keys and values, a number comes back
// as its digits, and JSON that is cut short gives an empty text.
TEST(Funnel, ReadsAParameterFromTheStoredJson) {
  struct Case {
    const char* json;
    const char* key;
    const char* value;
  } cases[] = {
      {R"({"A3":"m1","channel":"web"})", "channel", "web"},
      {R"({ "A3" : "m1" , "channel" : "web" })", "channel", "web"},
      {R"({"A3":"m1"})", "channel", ""},
      {R"({})", "channel", ""},
      {R"({"note":"\"channel\":\"fake\"","channel":"real"})", "channel", "real"},
      {R"({"channel":"a\"b\u00e9"})", "channel", "a\"b\xC3\xA9"},
      {R"({"n":{"channel":"inner"},"channel":"outer"})", "channel", "outer"},
      {R"({"channel":42})", "channel", "42"},
      {R"({"chan\u006eel":"escaped key"})", "channel", "escaped key"},
      {R"(["channel","web"])", "channel", ""},
      {R"({"channel":"cut)", "channel", ""},
      {"", "channel", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ParamOf(c.json, c.key), c.value) << c.json;
}

}  // namespace
}  // namespace collector::funnel
