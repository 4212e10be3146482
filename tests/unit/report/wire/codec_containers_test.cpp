/*
 * Exercises the containers beneath the wire codec: a growing byte buffer, an array of byte items,
 * and an array of key and value pairs. The tests fix the edges that callers can lean on, such as
 * the terminator, reads past the end, null sources and repeated keys. Failures come back as status
 * codes, not exceptions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "report/wire/codec/byte_string.h"
#include "report/wire/codec/codec_status.h"
#include "report/wire/codec/item_array.h"

namespace {

using namespace dovaze;

TEST(WireByteString, KeepsATrailingNulAndGrowsGeometrically) {
  ByteString s;
  EXPECT_EQ(s.length(), 0u);
  // An empty string already has room for its NUL.
  EXPECT_EQ(s.capacity(), 1u);
  EXPECT_EQ(s.data()[0], 0);
  ASSERT_EQ(s.Append("abc", 3), CODEC_OK);
  EXPECT_STREQ(reinterpret_cast<const char*>(s.data()), "abc");
  EXPECT_GE(s.capacity(), 7u);  // about twice the new length
  ASSERT_EQ(s.Assign("xy", 2), CODEC_OK);
  EXPECT_EQ(s.view(), "xy");
  // The NUL must be written anew here, over the "c" left from "abc".
  EXPECT_EQ(s.data()[2], 0);
  s.Clear();
  EXPECT_EQ(s.length(), 0u);
  EXPECT_EQ(s.data()[0], 0);
  ASSERT_EQ(s.Reserve(100), CODEC_OK);
  EXPECT_GE(s.capacity(), 100u);
  EXPECT_EQ(s.Append(nullptr, 1), CODEC_NO_MEMORY);
}

TEST(WireByteString, AppendingItsOwnBytesIsSafe) {
  ByteString s;
  s.Assign("abcd", 4);
  // The source lies inside the buffer being grown, so Append must not read it through a pointer
  // that growth has made stale. Six doublings take 4 bytes to 256.
  for (int i = 0; i < 6; ++i) ASSERT_EQ(s.Append(s.data(), s.length()), CODEC_OK);
  EXPECT_EQ(s.length(), 4u << 6);
  // Offset 250 is 2 past a multiple of 4, so the tail starts at "cd".
  EXPECT_EQ(s.view().substr(250), "cdabcd");
}

TEST(WireItemArray, ItemsCopyAndBounds) {
  ItemArray a("string");
  EXPECT_STREQ(a.type_label(), "string");
  ASSERT_EQ(a.Append("one", 3), CODEC_OK);
  ASSERT_EQ(a.Append("", 0), CODEC_OK);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.Append("three", 5), CODEC_OK);
  EXPECT_EQ(a.count(), 102u);
  EXPECT_EQ(a.ItemView(0), "one");
  EXPECT_EQ(a.ItemLength(1), 0u);
  EXPECT_EQ(a.ItemView(101), "three");
  // Past the end the length is 0, just as for the empty item 1, so length alone can't tell the two
  // apart.
  EXPECT_EQ(a.ItemLength(102), 0u);
  EXPECT_EQ(a.Item(102), nullptr);

  char buf[4];
  size_t n = 99;
  EXPECT_EQ(a.CopyItem(0, buf, sizeof buf, &n), CODEC_OK);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(std::memcmp(buf, "one", 3), 0);
  n = 99;
  // Five bytes don't fit in four: the call fails and sets the count to 0 instead of reporting a
  // partial copy.
  EXPECT_EQ(a.CopyItem(2, buf, sizeof buf, &n), CODEC_BUFFER_SMALL);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(a.CopyItem(500, buf, sizeof buf, &n), CODEC_NOT_FOUND);

  a.Clear();
  EXPECT_EQ(a.count(), 0u);
  ASSERT_EQ(a.Append("again", 5), CODEC_OK);
  EXPECT_EQ(a.ItemView(0), "again");
}

TEST(WirePairArray, RepeatedKeysAreKeptAndFindReturnsTheFirst) {
  PairArray p("string", "string");
  p.Put("k", "first");
  // Shares its first letter with "k", so a lookup that compared only prefixes would be caught.
  p.Put("kk", "other");
  p.Put("k", "second");
  EXPECT_EQ(p.size(), 3u);
  std::string_view v;
  ASSERT_EQ(p.Find("k", &v), CODEC_OK);
  EXPECT_EQ(v, "first");
  ASSERT_EQ(p.Find("kk", &v), CODEC_OK);
  EXPECT_EQ(v, "other");
  EXPECT_EQ(p.Find("K", &v), CODEC_NOT_FOUND);
  EXPECT_EQ(p.Find("", &v), CODEC_NOT_FOUND);
  EXPECT_EQ(p.Key(2), "k");
  EXPECT_EQ(p.Value(2), "second");
  EXPECT_EQ(p.Put(nullptr, 1, "x", 1), CODEC_NO_MEMORY);
  // The refused Put added nothing, so keys and values stay paired.
  EXPECT_EQ(p.size(), 3u);
}

}  // namespace
