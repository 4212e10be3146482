#include "report/client/event_size.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "build_settings.h"
#include "report/records/stored_config.h"
#include "report/wire/client_packet.h"

namespace {

// Text the compression can hardly shrink, as a script's long values may be.
std::string Noise(uint32_t seed, size_t length) {
  std::string text;
  uint32_t x = seed * 2654435761u + 1;
  while (text.size() < length) {
    x = x * 1103515245 + 12345;
    text.push_back(char('0' + (x >> 16) % 75));
  }
  return text;
}

// `full` values of 1,000 bytes and one of `tail` bytes: 80 and a tail of up
// to 1,024 bytes cross the frame limit.
dovaze::EventParams Near(size_t tail, int full = 80) {
  dovaze::EventParams params;
  for (int k = 0; k < full; ++k) params["p" + std::to_string(k)] = Noise(k, 1000);
  params["tail"] = Noise(99, tail);
  params["report_count"] = "0";
  return params;
}

size_t Longest(size_t tail) { return dovaze::SizeEvent("near_limit", Near(tail)).longest_frame; }

class EventSize : public testing::Test {
 protected:
  void SetUp() override { dovaze::StoredConfig().app_key = zh::settings::kAppKey; }
  void TearDown() override { dovaze::StoredConfig() = dovaze::DovazeConfig(); }
};

TEST(EventSizeBound, AtUnderAndOverTheBound) {
  struct Case {
    size_t longest;
    bool fits;
  } cases[] = {
      {0, false},  // not built at all
      {1, true},
      {dovaze::kLargestEventFrame - 1, true},
      {dovaze::kLargestEventFrame, true},
      {dovaze::kLargestEventFrame + 1, false},
      {dovaze::kMaxFrameLength, false},
      {dovaze::kMaxFrameLength + 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(dovaze::FitsEveryBuild(c.longest), c.fits) << c.longest;
}

// The events on both sides of the bound: the last one accepted is sent by
// every later build (any attempt count, any time), the first one refused
// names its size and its largest parameters.
TEST_F(EventSize, EveryLaterBuildOfAnAcceptedEventFits) {
  // The tail length where the longest build passes the bound.
  size_t low = 0, high = dovaze::kMaxParamValueLength;
  ASSERT_TRUE(dovaze::FitsEveryBuild(Longest(low)));
  ASSERT_FALSE(dovaze::FitsEveryBuild(Longest(high)));
  while (high - low > 1) {
    size_t mid = (low + high) / 2;
    (dovaze::FitsEveryBuild(Longest(mid)) ? low : high) = mid;
  }
  struct Side {
    const char* name;
    size_t tail;
    bool fits;
  } sides[] = {{"under", low - 40, true},
               {"at", low, true},
               {"over", high, false},
               {"far over", high + 200, false}};
  for (const Side& side : sides) {
    SCOPED_TRACE(side.name);
    const dovaze::EventParams params = Near(side.tail);
    const dovaze::EventSizing sizing = dovaze::SizeEvent("near_limit", params);
    EXPECT_EQ(sizing.fits, side.fits) << sizing.longest_frame;
    if (!side.fits) {
      EXPECT_GT(sizing.longest_frame, dovaze::kLargestEventFrame);
      ASSERT_EQ(sizing.largest.size(), dovaze::kLargestNamed);
      if (side.tail > 1000) {
        EXPECT_EQ(sizing.largest[0].key, "tail");
        EXPECT_EQ(sizing.largest[0].value_bytes, side.tail);
      } else {
        EXPECT_EQ(sizing.largest[0].value_bytes, 1000u);
      }
      continue;
    }
    // The first build, then what the retries of later runs give it.
    for (int32_t count : {0, 1, 3, 9, 10, 11, 99, 100, 12345, 2147483647}) {
      for (int64_t time : {int64_t(0), int64_t(1767225600000), int64_t(1767225601000),
                           int64_t(4102444800000), int64_t(9007199254740000)}) {
        dovaze::EventParams later = params;
        later["report_count"] = std::to_string(count);
        dovaze::Bytes packet;
        EXPECT_TRUE(dovaze::BuildPacketAt("near_limit", later, time, packet))
            << "count " << count << ", time " << time;
        EXPECT_LE(packet.size(), dovaze::kMaxFrameLength);
        // The headroom the rule rests on, with room to spare four times over.
        EXPECT_LE(packet.size(), sizing.longest_frame + dovaze::kFrameHeadroom / 4)
            << "count " << count << ", time " << time;
      }
    }
  }
}

TEST_F(EventSize, KeysAndValuesOverTheLimitAreNamed) {
  const std::string key64(64, 'k'), key65(65, 'k');
  // 341 three-byte characters and one byte: 1,024; one character more: 1,026.
  std::string cjk1024, cjk1026;
  for (int i = 0; i < 341; ++i) cjk1024 += "\xE4\xB8\xAD";
  cjk1024 += "x";
  cjk1026 = cjk1024.substr(0, 1023) + "\xE4\xB8\xAD";
  struct Case {
    std::string key, value;
    bool left_out;
  } cases[] = {
      {"short", std::string(1024, 'v'), false},
      {"long", std::string(1025, 'v'), true},
      {key64, "v", false},
      {key65, "v", true},
      {"cjk_at", cjk1024, false},
      {"cjk_over", cjk1026, true},
      {"empty", "", false},
  };
  dovaze::EventParams params;
  for (const Case& c : cases) params[c.key] = c.value;
  const auto out = dovaze::ParamsLeftOut(params);
  std::map<std::string, dovaze::ParamSize> named;
  for (const auto& p : out) named[p.key] = p;
  for (const Case& c : cases) {
    EXPECT_EQ(named.count(c.key), c.left_out ? 1u : 0u) << c.key;
    if (c.left_out) {
      EXPECT_EQ(named[c.key].key_bytes, c.key.size());
      EXPECT_EQ(named[c.key].value_bytes, c.value.size());
    }
  }
  // What is left out counts nowhere in the size: it is not sent.
  for (const auto& p : dovaze::SizeEvent("x", params).largest) EXPECT_EQ(named.count(p.key), 0u);
  EXPECT_EQ(dovaze::DescribeLargest({{"a", 1, 9}, {"b", 2, 0}}), "a (10 bytes), b (2 bytes)");
}

}  // namespace

// The bound from sizes alone is never below the longest build: an event
// under it is queued without a build on the caller's thread.
TEST_F(EventSize, SizeBoundIsNeverBelowTheLongestBuild) {
  struct Case {
    const char* what;
    dovaze::EventParams params;
  } cases[] = {
      {"none", {}},
      {"typical", {{"A3", std::string(32, 'a')}, {"os_ver", "10060101"}, {"mac", "02-5a-48"}}},
      {"many small",
       [] {
         dovaze::EventParams p;
         for (int k = 0; k < 400; ++k) p["k" + std::to_string(k)] = std::to_string(k);
         return p;
       }()},
      {"noise at the value limit",
       [] {
         dovaze::EventParams p;
         for (int k = 0; k < 40; ++k) p["n" + std::to_string(k)] = Noise(k, 1024);
         return p;
       }()},
      {"keys that are not UTF-8",
       [] {
         dovaze::EventParams p;
         for (int k = 0; k < 30; ++k) p[std::string(60, char(0xC0 + k))] = Noise(k, 900);
         return p;
       }()},
      {"near the frame limit", Near(600)},
      {"over the frame limit", Near(1024, 90)},
  };
  const size_t fields = dovaze::StoredConfig().app_key.size();
  for (const auto& c : cases) {
    const size_t longest = dovaze::SizeEvent("bound_test", c.params).longest_frame;
    EXPECT_GE(dovaze::FrameSizeBound("bound_test", c.params, fields), longest) << c.what;
  }
}
