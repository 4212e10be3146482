// The store's own reader and writer against nlohmann::json, which wrote and
// read every row before them: stored rows must read the same both ways, and
// the text written for a map must be byte for byte what it was.
#include "report/storage/event_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

namespace {

using dovaze::EventParams;

std::string LibraryWrite(const EventParams& params) {
  std::string out = "{";
  for (const auto& [key, value] : params) {
    if (out.size() > 1) out += ',';
    out += nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += ':';
    out += nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return out += '}';
}

std::optional<EventParams> LibraryRead(std::string_view text) {
  auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  EventParams params;
  for (auto& [k, v] : doc.items()) {
    if (!v.is_string()) return std::nullopt;
    params[k] = v.get<std::string>();
  }
  return params;
}

// Pieces that reach every branch: escapes, control bytes, each UTF-8 length
// with its edge bytes, overlong forms, surrogates, broken and cut sequences.
const char* const kPieces[] = {
    "a",
    "Z",
    " ",
    "\"",
    "\\",
    "/",
    "\x01",
    "\x1F",
    "\x7F",
    "\n",
    "\t",
    "\r",
    "\b",
    "\f",
    "\xC2\x80",
    "\xDF\xBF",
    "\xC0\x80",
    "\xC1\xBF",
    "\xE0\xA0\x80",
    "\xE0\x9F\xBF",
    "\xED\x9F\xBF",
    "\xED\xA0\x80",
    "\xEF\xBF\xBF",
    "\xF0\x90\x80\x80",
    "\xF0\x8F\xBF\xBF",
    "\xF4\x8F\xBF\xBF",
    "\xF4\x90\x80\x80",
    "\xF5\x80\x80\x80",
    "\x80",
    "\xBF",
    "\xFF",
    "\xE2\x82",
    "\xF0\x9F\x98",
    "\xC3",
    "\xEF\xBB\xBF",
    "" /* a NUL byte */,
};

std::string RandomText(std::mt19937& rng, int max_pieces) {
  std::string s;
  const int n = static_cast<int>(rng() % (max_pieces + 1));
  for (int i = 0; i < n; ++i) {
    const char* p = kPieces[rng() % std::size(kPieces)];
    if (*p == 0)
      s += '\0';
    else
      s += p;
  }
  return s;
}

TEST(EventJson, WritesWhatTheLibraryWrote) {
  std::mt19937 rng(20261225);
  for (int round = 0; round < 5000; ++round) {
    EventParams params;
    const int keys = static_cast<int>(rng() % 4);
    for (int k = 0; k < keys; ++k) params[RandomText(rng, 6)] = RandomText(rng, 8);
    const std::string ours = dovaze::ParamsToJson(params);
    ASSERT_EQ(ours, LibraryWrite(params)) << "round " << round;
    // What is written reads back; a text that had to be repaired reads back repaired.
    ASSERT_EQ(dovaze::JsonToParams(ours), LibraryRead(ours)) << ours;
    ASSERT_TRUE(dovaze::JsonToParams(ours)) << ours;
  }
}

// Texts near valid rows: each one a valid row with a few bytes changed,
// inserted or cut, plus hand-made ones for the grammar's corners.
TEST(EventJson, ReadsWhatTheLibraryRead) {
  const char* const cases[] = {
      "",
      "{}",
      " \t\r\n{ \t\r\n} \t\r\n",
      "\xEF\xBB\xBF{}",
      "\xEF\xBB{}",
      " \xEF\xBB\xBF{}",
      "{\"a\":\"1\",\"a\":\"2\"}",
      "{\"a\":\"1\",}",
      "{,\"a\":\"1\"}",
      "{\"a\" : \"1\" , \"b\" : \"2\"}",
      "{\"a\":\"\\u00e9\\u00E9\\/\\b\\f\\n\\r\\t\\\"\\\\\"}",
      "{\"a\":\"\\ud83d\\ude00\"}",
      "{\"a\":\"\\ud83d\"}",
      "{\"a\":\"\\ud83dx\"}",
      "{\"a\":\"\\ud83d\\u0041\"}",
      "{\"a\":\"\\ude00\"}",
      "{\"a\":\"\\u0000\"}",
      "{\"a\":\"\\u12\"}",
      "{\"a\":\"\\x\"}",
      "{\"a\":\"\x01\"}",
      "{\"a\":\"\x7F\"}",
      "{\"a\":\"\xC0\x80\"}",
      "{\"a\":\"\xED\xA0\x80\"}",
      "{\"a\":\"\xF4\x90\x80\x80\"}",
      "{\"a\":\"\xF0\x9F\x98\x80\"}",
      "{\"a\":\"\xE2\x82\"}",
      "{\"a\":1}",
      "{\"a\":-0.5e3}",
      "{\"a\":null}",
      "{\"a\":true}",
      "{\"a\":false}",
      "{\"a\":[]}",
      "{\"a\":{}}",
      "{\"a\":\"1\"}{}",
      "{\"a\":\"1\"} x",
      "{\"a\":\"1\"",
      "{\"a\"}",
      "{\"a\":}",
      "{1:\"a\"}",
      "[\"a\"]",
      "\"a\"",
      "{\"a\":\"1\"}/**/",
      "{\"a\":\"1\"}\x00",
  };
  for (const char* text : cases) EXPECT_EQ(dovaze::JsonToParams(text), LibraryRead(text)) << text;
  const std::string nul("{\"a\":\"1\"}\0", 10);
  EXPECT_EQ(dovaze::JsonToParams(nul), LibraryRead(nul));

  std::mt19937 rng(7);
  const std::string alphabet = "{}[]:,\"\\/ubfnrtx0aAdD8-1.e \t\n\x01\x7F\xC3\xA9\xED\xA0\x80\xFF";
  for (int round = 0; round < 20000; ++round) {
    EventParams params;
    for (int k = static_cast<int>(rng() % 3); k > 0; --k)
      params[RandomText(rng, 3)] = RandomText(rng, 4);
    std::string text = dovaze::ParamsToJson(params);
    for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0 && !text.empty(); --edits) {
      const size_t at = rng() % text.size();
      const char c = alphabet[rng() % alphabet.size()];
      switch (rng() % 3) {
        case 0:
          text[at] = c;
          break;
        case 1:
          text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
          break;
        default:
          text.erase(at, 1 + rng() % 3);
      }
    }
    ASSERT_EQ(dovaze::JsonToParams(text), LibraryRead(text)) << "round " << round << ": " << text;
  }
}

}  // namespace
