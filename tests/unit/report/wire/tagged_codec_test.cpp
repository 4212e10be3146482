/*
 * Checks the tagged binary format byte by byte, first as produced by the writer and then as read
 * back, including the exact error texts for malformed input. A field is a head with a tag and a
 * type, followed by its value. Tables of cases pair an operation with its expected bytes or
 * result, and small factories turn reader methods into functions that return text, so that
 * different types fit one table. Later tests cover the reader's state: its position, its forward
 * search and its skipping of unknown fields. Probe stands for a nested structure in both
 * directions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "report/wire/codec/item_array.h"
#include "report/wire/codec/tagged_reader.h"
#include "report/wire/codec/tagged_struct.h"
#include "report/wire/codec/tagged_writer.h"
#include "wire_test_util.h"

namespace {

using namespace dovaze;
using wire_test::Hex;
using wire_test::Stored;
using wire_test::ToHex;

// Gives an expected error the same prefix that the read functions below put before the reader's
// error text, so both can be compared as whole strings.
std::string Err(std::string_view message) { return "err " + Stored(message); }

// A structure with one Int32 at tag 1 and an optional string at tag 2.
struct Probe final : TaggedStruct {
  int32_t number = 0;
  ByteString text;
  // Decides whether tag 2 is written. Reading does not set it, so a decoded Probe writes its text
  // again only if the caller sets this flag.
  bool has_text = false;
  const char* class_name() const override { return "test.Probe"; }
  int write_to(TaggedWriter& w) const override {
    int r = w.WriteInt32(number, 1);
    if (r == CODEC_OK && has_text) r = w.WriteString(text, 2);
    return r;
  }
  int read_from(TaggedReader& r) override {
    // Tag 1 must be there and tag 2 may be missing. Reading follows rising tags because the search
    // runs forward, and stops at the first error.
    int s = r.ReadInt32(number, 1, true);
    if (s == CODEC_OK) s = r.ReadString(text, 2, false);
    return s;
  }
};

// The name identifies a failing case in the output, as the lambda itself cannot be printed.
struct WriteCase {
  const char* what;
  std::function<int(TaggedWriter&)> write;
  std::string bytes;
};

TEST(WireWriter, ByteExamples) {
  // 255 is the longest string with a one-byte length. 256 needs the other string type, whose
  // length takes four bytes.
  const std::string s255(255, 'a'), s256(256, 'b');
  PairArray long_map("string", "string");
  long_map.Put(s256, s256);
  ItemArray list("int");
  // List items are encoded fields, here a 5 and a zero at tag 0. The list copies them without
  // looking at their types.
  list.Append(Hex("00 05"));
  list.Append(Hex("0C"));
  Probe probe;
  probe.number = 300;
  // The head holds the tag in its upper four bits and the type in its lower four, so 11 is tag 1
  // with type 1. Tags from 15 on put F in the upper half and use a second byte: F2 14 is tag 20
  // with type 2. Integers take the narrowest width whatever method writes them, in big-endian
  // two's complement: -128 still fits one byte, but -129 becomes FF 7F. Zero is just a head of
  // type C.
  const WriteCase cases[] = {
      {"char 0", [](auto& w) { return w.WriteChar(0, 0); }, Hex("0C")},
      {"bool false", [](auto& w) { return w.WriteBool(false, 1); }, Hex("1C")},
      {"bool true", [](auto& w) { return w.WriteBool(true, 1); }, Hex("10 01")},
      {"short 0", [](auto& w) { return w.WriteShort(0, 2); }, Hex("2C")},
      {"int32 0", [](auto& w) { return w.WriteInt32(0, 3); }, Hex("3C")},
      {"int64 0", [](auto& w) { return w.WriteInt64(0, 4); }, Hex("4C")},
      {"1 tag 3", [](auto& w) { return w.WriteInt32(1, 3); }, Hex("30 01")},
      {"300 tag 1", [](auto& w) { return w.WriteInt32(300, 1); }, Hex("11 01 2C")},
      {"char -1", [](auto& w) { return w.WriteChar(-1, 0); }, Hex("00 FF")},
      {"short -1", [](auto& w) { return w.WriteShort(-1, 0); }, Hex("00 FF")},
      {"int32 -1", [](auto& w) { return w.WriteInt32(-1, 0); }, Hex("00 FF")},
      {"int64 -1", [](auto& w) { return w.WriteInt64(-1, 0); }, Hex("00 FF")},
      {"short -129", [](auto& w) { return w.WriteShort(-129, 0); }, Hex("01 FF 7F")},
      {"int32 -32769", [](auto& w) { return w.WriteInt32(-32769, 0); }, Hex("02 FF FF 7F FF")},
      {"100000 tag 20", [](auto& w) { return w.WriteInt32(100000, 20); }, Hex("F2 14 00 01 86 A0")},
      {"int64 2^31", [](auto& w) { return w.WriteInt64(2147483648LL, 1); },
       Hex("13 00 00 00 00 80 00 00 00")},
      {"char tag 15", [](auto& w) { return w.WriteChar(5, 15); }, Hex("F0 0F 05")},
      {"zero tag 255", [](auto& w) { return w.WriteChar(0, 255); }, Hex("FC FF")},
      {"empty string", [](auto& w) { return w.WriteString("", 0); }, Hex("06 00")},
      {"string 255", [&](auto& w) { return w.WriteString(s255, 1); }, Hex("16 FF") + s255},
      {"string 256", [&](auto& w) { return w.WriteString(s256, 1); }, Hex("17 00 00 01 00") + s256},
      {"empty byte list tag 2", [](auto& w) { return w.WriteBytes("", 0, 2); }, Hex("2D 00 0C")},
      {"byte list abc", [](auto& w) { return w.WriteBytes("abc", 3, 1); },
       Hex("1D 00 00 03 61 62 63")},
      {"string map 256", [&](auto& w) { return w.WriteStringMap(long_map, 3); },
       Hex("38 00 01 07 00 00 01 00") + s256 + Hex("17 00 00 01 00") + s256},
      {"bytes map", [&](auto& w) { return w.WriteBytesMap(long_map, 0); },
       Hex("08 00 01 07 00 00 01 00") + s256 + Hex("1D 00 01 01 00") + s256},
      {"list", [&](auto& w) { return w.WriteList(list, 4); }, Hex("49 00 02 00 05 0C")},
      {"struct", [&](auto& w) { return w.WriteStruct(probe, 0); }, Hex("0A 11 01 2C 0B")},
  };
  for (const auto& c : cases) {
    // A new writer for each case keeps earlier bytes out of the comparison.
    TaggedWriter w;
    ASSERT_EQ(c.write(w), CODEC_OK) << c.what;
    EXPECT_EQ(ToHex(w.view()), ToHex(c.bytes)) << c.what;
  }
}

TEST(WireWriter, RefusesNullBytesWithALength) {
  TaggedWriter w;
  EXPECT_EQ(w.WriteString(nullptr, 3, 0), CODEC_NO_MEMORY);
  EXPECT_EQ(w.WriteBytes(nullptr, 3, 0), CODEC_NO_MEMORY);
  // The refusal comes before anything is written. A head without its value would spoil the fields
  // after it.
  EXPECT_EQ(w.length(), 0u);
}

// Renders a read as "ok <value>" or "err <error text>".
using ReadFn = std::function<std::string(TaggedReader&)>;

// Takes a pointer to a reader method, so one template covers the integer widths and bool.
template <class T>
ReadFn Int(int (TaggedReader::*read)(T&, uint8_t, bool), uint8_t tag, bool required = true) {
  return [=](TaggedReader& r) {
    // 42 shows through when an optional field is absent, because the reader then reports success
    // and leaves the value alone.
    T v = T(42);
    int s = (r.*read)(v, tag, required);
    if (s != CODEC_OK) return "err " + std::string(r.error_text());
    // Widening to 64 bits makes a char print as a number and a bool as 1 or 0.
    return "ok " + std::to_string(static_cast<int64_t>(v));
  };
}

ReadFn Str(int (TaggedReader::*read)(ByteString&, uint8_t, bool), uint8_t tag,
           bool required = true) {
  // The captures are copies because the returned function is called after this one has ended.
  return [=](TaggedReader& r) {
    ByteString v;
    int s = (r.*read)(v, tag, required);
    if (s != CODEC_OK) return "err " + std::string(r.error_text());
    return "ok " + std::string(v.view());
  };
}

// The letters m, b and l choose the raw map, the byte map and the list, and any other letter reads
// a structure.
ReadFn Container(char kind, uint8_t tag) {
  return [=](TaggedReader& r) {
    PairArray pairs("string", "string");
    ItemArray items("x");
    Probe probe;
    int s = kind == 'm'   ? r.ReadRawMap(pairs, tag, true)
            : kind == 'b' ? r.ReadBytesMap(pairs, tag, true)
            : kind == 'l' ? r.ReadList(items, tag, true)
                          : r.ReadStruct(probe, tag, true);
    if (s != CODEC_OK) return "err " + std::string(r.error_text());
    // At most one of the two containers is filled, so the sum is its entry count. The second
    // number comes from Probe and stays 0 unless a structure was read.
    return "ok " + std::to_string(pairs.size() + items.count()) + " " +
           std::to_string(probe.number);
  };
}

struct ReadCase {
  const char* bytes;
  ReadFn read;
  std::string result;
};

TEST(WireReader, ByteExamplesAndErrors) {
  using R = TaggedReader;
  // The number after "over" in the overflow texts is the length of the whole buffer: 02 00 01
  // promises four value bytes, has two, and reports 3. A narrower integer is accepted by a wider
  // reader but not the reverse, so type 1 read as Char is a mismatch. In 0A 0A 0B 11 01 2C 0B the
  // inner empty structure at tag 0 is skipped before tag 1 gives 300.
  const ReadCase cases[] = {
      {"0C", Int(&R::ReadInt32, 0), "ok 0"},
      {"0C", Int(&R::ReadChar, 0), "ok 0"},
      {"0C", Int(&R::ReadInt64, 0), "ok 0"},
      {"30 01", Int(&R::ReadInt32, 3), "ok 1"},
      {"11 01 2C", Int(&R::ReadInt32, 1), "ok 300"},
      {"00 FF", Int(&R::ReadChar, 0), "ok -1"},
      {"00 FF", Int(&R::ReadShort, 0), "ok -1"},
      {"00 FF", Int(&R::ReadInt32, 0), "ok -1"},
      {"00 FF", Int(&R::ReadInt64, 0), "ok -1"},
      {"00 7F", Int(&R::ReadInt32, 0), "ok 127"},
      {"01 FF 7F", Int(&R::ReadInt64, 0), "ok -129"},
      {"02 FF FF 7F FF", Int(&R::ReadInt64, 0), "ok -32769"},
      {"03 80 00 00 00 00 00 00 00", Int(&R::ReadInt64, 0), "ok -9223372036854775808"},
      {"F2 14 00 01 86 A0", Int(&R::ReadInt32, 20), "ok 100000"},
      {"00 02", Int(&R::ReadBool, 0), "ok 1"},
      {"06 00", Str(&R::ReadString, 0), "ok "},
      {"16 02 68 69", Str(&R::ReadString, 1), "ok hi"},
      {"07 00 00 00 02 68 69", Str(&R::ReadString, 0), "ok hi"},
      {"2D 00 0C", Str(&R::ReadBytes, 2), "ok "},
      {"1D 00 00 02 68 69", Str(&R::ReadBytes, 1), "ok hi"},
      // The inner head's tag is not looked at.
      {"1D 50 00 02 68 69", Str(&R::ReadBytes, 1), "ok hi"},
      // Type not accepted by the reader.
      {"01 00 05", Int(&R::ReadChar, 0), Err("read 'Char' type mismatch, tag: 0, get type: 1.")},
      {"01 00 05", Int(&R::ReadBool, 0), Err("read 'Char' type mismatch, tag: 0, get type: 1.")},
      {"02 00 01 00 00", Int(&R::ReadShort, 0),
       Err("read 'Short' type mismatch, tag: 0, get type: 2.")},
      {"03 00 00 00 00 00 00 00 01", Int(&R::ReadInt32, 0),
       Err("read 'Int32' type mismatch, tag: 0, get type: 3.")},
      {"06 00", Int(&R::ReadInt64, 0), Err("read 'Int64' type mismatch, tag: 0, get type: 6.")},
      {"00 05", Str(&R::ReadString, 0), Err("read 'string' type mismatch, tag: 0, get type: 0.")},
      {"09 0C", Container('m', 0), Err("read 'map' type mismatch, tag: 0, get type: 9.")},
      {"09 0C", Container('b', 0), Err("read 'map' type mismatch, tag: 0, get type: 9.")},
      {"08 0C", Container('l', 0), Err("read 'vector' type mismatch, tag: 0, get type: 8.")},
      {"0C", Container('s', 0), Err("read 'struct' type mismatch, tag: 0, get type: 12.")},
      {"06 00", Str(&R::ReadBytes, 0), Err("type mismatch, tag: 0, type: 6")},
      {"0D 06 00", Str(&R::ReadBytes, 0), Err("type mismatch, tag: 0, type: 13, 6")},
      // Negative sizes and counts.
      {"0D 00 00 FF", Str(&R::ReadBytes, 0), Err("invalid size, tag: 0, type: 13, 0, size: -1")},
      {"19 00 FF", Container('l', 1), Err("invalid size, tag: 1, type: 9, size: -1")},
      {"08 00 FF", Container('m', 0), Err("invalid map, tag: 0, size: -1")},
      {"08 00 FF", Container('b', 0), Err("invalid map, tag: 0, size: -1")},
      // String4 size limit: 104857600 passes the size check, one more fails.
      {"07 06 40 00 01", Str(&R::ReadString, 0),
       Err("invalid string size, tag: 0, size: 104857601")},
      {"07 06 40 00 00", Str(&R::ReadString, 0), Err("buffer overflow when peekBuf, over 5.")},
      {"07 FF FF FF FF", Str(&R::ReadString, 0), Err("invalid string size, tag: 0, size: -1")},
      // Reading past the end.
      {"02 00 01", Int(&R::ReadInt32, 0), Err("buffer overflow when peekBuf, over 3.")},
      {"16 05 61", Str(&R::ReadString, 1), Err("buffer overflow when peekBuf, over 3.")},
      {"1D 00 00 05 61", Str(&R::ReadBytes, 1), Err("buffer overflow when peekBuf, over 5.")},
      {"1D", Str(&R::ReadBytes, 1), Err("buffer overflow when peekBuf, over 1.")},
      {"0D 00 02 7F FF FF FF", Str(&R::ReadBytes, 0), Err("buffer overflow when peekBuf, over 7.")},
      {"09 00 02 0C", Container('l', 0), Err("buffer overflow when peekBuf, over 4.")},
      {"09 00 01 06 09", Container('l', 0), Err("buffer overflow when peekBuf, over 5.")},
      {"0A 10 01", Container('s', 0), Err("buffer overflow when peekBuf, over 3.")},
      // A two-byte head cut short after its first byte: the tag byte is not
      // there, and the byte past the end (the buffer's terminator) is no tag.
      {"FC", Int(&R::ReadInt32, 0), Err("require field not exist, tag: 0")},
      {"FC", Int(&R::ReadInt32, 0, false), "ok 42"},
      {"0A FB", Container('s', 0), Err("buffer overflow when peekBuf, over 2.")},
      {"1D F0", Str(&R::ReadBytes, 1), Err("buffer overflow when peekBuf, over 2.")},
      // Absent fields.
      {"", Int(&R::ReadInt32, 0), Err("require field not exist, tag: 0")},
      {"", Int(&R::ReadInt32, 0, false), "ok 42"},
      {"", Str(&R::ReadString, 7, false), "ok "},
      {"F0", Int(&R::ReadInt32, 20), Err("require field not exist, tag: 20")},
      {"40 01", Int(&R::ReadInt32, 3), Err("require field not exist, tag: 3")},
      {"40 01", Int(&R::ReadInt32, 3, false), "ok 42"},
      // Skip errors on the way to a later tag.
      {"0E 20 01", Int(&R::ReadInt32, 2), Err("skipField with invalid type, type value:14.")},
      {"0F 20 01", Int(&R::ReadInt32, 2), Err("skipField with invalid type, type value:15.")},
      {"0D 06 00 20 01", Int(&R::ReadInt32, 2),
       Err("skipField with invalid type, type value: 13, 6.")},
      // A StructEnd head stops the search: absent, unless tag 0 is wanted.
      {"0B 10 01", Int(&R::ReadInt32, 1, false), "ok 42"},
      {"0B 10 01", Int(&R::ReadInt32, 0), Err("read 'Int32' type mismatch, tag: 0, get type: 11.")},
      // A structure whose optional last field is missing.
      {"0A 11 01 2C 0B", Container('s', 0), "ok 0 300"},
      {"0A 0A 0B 11 01 2C 0B", Container('s', 0), "ok 0 300"},
      {"0A 0A 0B 0B", Container('s', 0), Err("require field not exist, tag: 1")},
      {"08 00 01 06 01 6B 1D 00 00 01 76", Container('b', 0), "ok 1 0"},
      {"08 00 01 06 01 6B 16 01 76", Container('b', 0), Err("type mismatch, tag: 1, type: 6")},
      {"08 00 01 06 01 6B 16 01 76", Container('m', 0), "ok 1 0"},
  };
  for (const auto& c : cases) {
    // Position and error text belong to the reader, so each case gets its own.
    TaggedReader r;
    const std::string bytes = Hex(c.bytes);
    ASSERT_EQ(r.SetBuffer(bytes), CODEC_OK);
    EXPECT_EQ(c.read(r), c.result) << c.bytes;
  }
}

TEST(WireReader, OptionalAbsentSetsNotFoundTextAndKeepsValue) {
  TaggedReader r;
  const std::string bytes = Hex("40 01");
  r.SetBuffer(bytes);
  int32_t v = 7;
  EXPECT_EQ(r.ReadInt32(v, 3, false), CODEC_OK);
  EXPECT_EQ(v, 7);
  // Success and an error text occur together here, so callers have to go by the return code. The
  // text names tag 4, which was found, and not tag 3, which was asked for.
  EXPECT_STREQ(r.error_text(), "tag 4 not found");
}

// Structures have to read their fields in rising tag order. A field that was passed while
// searching for a later one is out of reach until the reader is rewound.
TEST(WireReader, SearchIsForwardOnly) {
  TaggedWriter w;
  w.WriteInt32(11, 1);
  w.WriteInt32(22, 2);
  w.WriteInt32(44, 4);
  TaggedReader r;
  r.SetBuffer(w.view());
  int32_t v = -5;
  EXPECT_EQ(r.ReadInt32(v, 3, false), CODEC_OK);
  EXPECT_EQ(v, -5);
  // The three fields take two bytes each, so the head of tag 4 is at offset 4. The failed search
  // stopped in front of it, which is why the next read still finds it.
  EXPECT_EQ(r.position(), 4u);  // on the head of tag 4
  EXPECT_EQ(r.ReadInt32(v, 4, true), CODEC_OK);
  EXPECT_EQ(v, 44);
  EXPECT_EQ(r.ReadInt32(v, 1, true), CODEC_DECODE_ERROR);  // behind the position now
  EXPECT_STREQ(r.error_text(), "require field not exist, tag: 1");
  r.rewind();
  EXPECT_EQ(r.ReadInt32(v, 1, true), CODEC_OK);
  EXPECT_EQ(v, 11);
}

// One field of each kind comes before tag 30, so a skip that moves by a wrong number of bytes in
// any of them would miss the 77.
TEST(WireReader, SkipsEveryKindOfUnknownField) {
  Probe nested;
  nested.number = 9;
  PairArray map("string", "string");
  map.Put("k", std::string(300, 'v'));
  ItemArray list("x");
  {
    TaggedWriter e;
    // The list item is a whole structure, so skipping the list also means skipping a structure
    // inside it.
    e.WriteStruct(nested, 0);
    list.Append(e.view());
  }
  TaggedWriter w;
  w.WriteChar(1, 0);
  w.WriteShort(1000, 1);
  w.WriteInt32(100000, 2);
  w.WriteInt64(1LL << 40, 3);
  // 256 characters force the four-byte length. The one-character string at tag 10 covers the short
  // form.
  w.WriteString(std::string(256, 's'), 4);
  w.WriteStringMap(map, 5);
  w.WriteBytesMap(map, 6);
  w.WriteList(list, 7);
  w.WriteStruct(nested, 8);
  w.WriteBytes("raw", 3, 9);
  w.WriteString("x", 10);
  std::string bytes(w.view());
  // These two types are put together by hand: B4 is tag 11 with four value bytes and C5 is tag 12
  // with eight.
  bytes += Hex("B4 00 00 00 00 C5 00 00 00 00 00 00 00 00");  // Fixed4, Fixed8
  bytes += Hex("DC");                                         // Zero
  TaggedWriter tail;
  // Tag 30 needs the two-byte head, so the search also has to get the tag from the second byte.
  tail.WriteInt32(77, 30);
  bytes += tail.view();

  TaggedReader r;
  r.SetBuffer(bytes);
  int32_t v = 0;
  ASSERT_EQ(r.ReadInt32(v, 30, true), CODEC_OK) << r.error_text();
  EXPECT_EQ(v, 77);

  // And from the middle: list elements and raw map entries keep their heads.
  r.rewind();
  ItemArray got("x");
  ASSERT_EQ(r.ReadList(got, 7, true), CODEC_OK);
  ASSERT_EQ(got.count(), 1u);
  EXPECT_EQ(got.ItemView(0), list.ItemView(0));
  Probe back;
  // No rewind is needed, since tag 8 comes after the list that was just read.
  ASSERT_EQ(r.ReadStruct(back, 8, true), CODEC_OK);
  EXPECT_EQ(back.number, 9);
}

TEST(WireReader, RawMapKeepsEncodedFields) {
  PairArray map("string", "string");
  map.Put("a", "1");
  map.Put("a", "2");
  TaggedWriter w;
  w.WriteStringMap(map, 0);
  TaggedReader r;
  r.SetBuffer(w.view());
  PairArray raw("string", "string");
  ASSERT_EQ(r.ReadRawMap(raw, 0, true), CODEC_OK);
  ASSERT_EQ(raw.size(), 2u);
  // Keys and values keep head and length: 06 01 61 is the key a at tag 0, and 16 01 32 the value 2
  // at tag 1. Whoever wants plain text has to decode them.
  EXPECT_EQ(ToHex(raw.Key(0)), "06 01 61");
  EXPECT_EQ(ToHex(raw.Value(1)), "16 01 32");
}

TEST(WireReader, BytesMapRoundTripKeepsDuplicates) {
  PairArray map("string", "map<string,list<char>>");
  map.Put("detail", std::string("\x00\x01\x02", 3));
  // A second entry with the same key is stored next to the first. Find returns the earlier one, so
  // the later one is reached by index.
  map.Put("detail", "second");
  TaggedWriter w;
  ASSERT_EQ(w.WriteBytesMap(map, 0), CODEC_OK);
  TaggedReader r;
  r.SetBuffer(w.view());
  PairArray back("string", "map<string,list<char>>");
  ASSERT_EQ(r.ReadBytesMap(back, 0, true), CODEC_OK);
  ASSERT_EQ(back.size(), 2u);
  std::string_view first;
  ASSERT_EQ(back.Find("detail", &first), CODEC_OK);
  EXPECT_EQ(first, std::string_view("\x00\x01\x02", 3));
  EXPECT_EQ(back.Value(1), "second");
}

TEST(WireReader, SetBufferRefusesNegativeLength) {
  TaggedReader r;
  EXPECT_EQ(r.SetBuffer("abc", -1), CODEC_NO_MEMORY);
  EXPECT_EQ(r.SetBuffer(nullptr, 4), CODEC_NO_MEMORY);
  // A null pointer is accepted together with the length 0, which makes an empty buffer.
  EXPECT_EQ(r.SetBuffer(nullptr, 0), CODEC_OK);
}

// Repaired faults: inputs that would loop for ever or exhaust the stack.
TEST(WireReader, NegativeSkippedByteListIsAnError) {
  // Skipping a byte list of size -4 would step back onto its own head.
  TaggedReader r;
  // The field at tag 2 after the byte list is intact, but the reader must give up instead of
  // guessing where it starts.
  const std::string bytes = Hex("0D 00 00 FC 20 01");
  r.SetBuffer(bytes);
  int32_t v = 0;
  EXPECT_EQ(r.ReadInt32(v, 2, true), CODEC_DECODE_ERROR);
  EXPECT_STREQ(r.error_text(), "skipField with invalid size: -4");
}

TEST(WireReader, DeeplyNestedListsFailInsteadOfOverflowingTheStack) {
  std::string bytes;
  // Each level takes three bytes: a list head at tag 0 and the count 1. Skipping has to go down
  // through the levels to find the end of the outermost list.
  for (int i = 0; i < 200000; ++i) bytes += Hex("09 00 01");  // list of one list of ...
  bytes += Hex("0C");
  // The wanted field comes after the nested lists, which forces the reader to skip them.
  bytes += Hex("F2 14 00 01 86 A0");
  TaggedReader r;
  r.SetBuffer(bytes);
  int32_t v = 0;
  EXPECT_EQ(r.ReadInt32(v, 20, true), CODEC_DECODE_ERROR);
  EXPECT_STREQ(r.error_text(), "skipField nesting over 64.");
  // Nesting within the cap still skips.
  std::string shallow;
  for (int i = 0; i < 60; ++i) shallow += Hex("09 00 01");
  shallow += Hex("0C F2 14 00 01 86 A0");
  // The reader is used again after its error, so setting a buffer must start it afresh. 60 levels
  // stay under the cap of 64.
  r.SetBuffer(shallow);
  EXPECT_EQ(r.ReadInt32(v, 20, true), CODEC_OK) << r.error_text();
  EXPECT_EQ(v, 100000);
}

}  // namespace
