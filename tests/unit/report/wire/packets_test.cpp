/*
 * Encodes report packets to their tagged byte form, reads them back, and compares both the fields
 * and selected raw bytes. Data is checked from the inside out: event records go into a record
 * package, that into a request package, that into an attribute packet, which is sealed, put into a
 * socket package and framed. Encode and Decode serve the single layers, while Unpack undoes the
 * outer layers of a finished request so that the inner ones can be inspected. Answers take the
 * same layers in the other direction through AnswerWithDetail. The tests share no changing state,
 * so their order does not matter.
 */
#include "report/wire/packets/packets.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "build_settings.h"
#include "report/service/service_side.h"
#include "report/wire/codec/tagged_reader.h"
#include "report/wire/codec/tagged_writer.h"
#include "report/wire/dovaze_wire.h"
#include "report/wire/packets/frame.h"
#include "report/wire/packets/param_text.h"
#include "report/wire/sealing/sealing.h"
#include "wire_test_util.h"

namespace {

using namespace dovaze;
using wire_test::Hex;
using wire_test::ToHex;

template <class T>
std::string Encode(const T& s) {
  // A failed write is reported with EXPECT because gtest's ASSERT macros need a function that
  // returns void. The bytes are copied into a string since the writer ends with this function.
  TaggedWriter w;
  EXPECT_EQ(s.write_to(w), CODEC_OK);
  return std::string(w.view());
}

template <class T>
int Decode(const std::string& bytes, T& s) {
  // Reads the fields straight from the start of the buffer, so the bytes must not be wrapped in a
  // structure head. Bytes made by WriteStruct need ReadStruct with tag 0 instead. The result code
  // goes back to the caller, which asserts on it.
  TaggedReader r;
  r.SetBuffer(bytes);
  return s.read_from(r);
}

// The values are picked to reach different encodings: -1 fits one byte, -70000 is below the 16-bit
// range, 1 << 40 needs 64 bits, and 300 characters exceed the one-byte string length. tag1 stays
// unset to show that an empty string survives too.
TEST(WirePackets, EventRecordRoundTrip) {
  EventRecord a;
  a.tag0.Assign("zero");
  a.event_code.Assign("install_start");
  a.tag3 = false;
  a.tag4 = -1;
  a.tag5 = 1LL << 40;
  a.param_text.Assign(std::string(300, 'p'));
  a.event_time_ms = 1700000000000;
  a.tag8 = -70000;
  EventRecord b;
  ASSERT_EQ(Decode(Encode(a), b), CODEC_OK);
  EXPECT_EQ(b.tag0.view(), "zero");
  EXPECT_EQ(b.tag1.view(), "");
  EXPECT_EQ(b.event_code.view(), "install_start");
  EXPECT_FALSE(b.tag3);
  EXPECT_EQ(b.tag4, -1);
  EXPECT_EQ(b.tag5, 1LL << 40);
  EXPECT_EQ(b.param_text.view(), std::string(300, 'p'));
  EXPECT_EQ(b.event_time_ms, 1700000000000);
  EXPECT_EQ(b.tag8, -70000);
  // Encoding the decoded record again catches a difference in any written field, including one
  // that has no comparison of its own above.
  EXPECT_EQ(Encode(b), Encode(a));
  EXPECT_STREQ(a.class_name(), "event.EventRecord");
}

// An empty parameter text is still written, unlike the optional strings of RequestPackage further
// down. The head 66 means tag 6 with type 6, and 00 is the length.
TEST(WirePackets, EventRecordWithoutParametersHasAnEmptyParamText) {
  EventRecord a;
  const std::string bytes = Encode(a);
  // Tag 6 as a String1 head with the length 0.
  EXPECT_NE(ToHex(bytes).find("66 00"), std::string::npos) << ToHex(bytes);
  EventRecord b;
  // The old text has to be replaced by the decoded empty one, so a reader that left the field
  // alone would fail here.
  b.param_text.Assign("stale");
  ASSERT_EQ(Decode(bytes, b), CODEC_OK);
  EXPECT_EQ(b.param_text.view(), "");
}

TEST(WirePackets, EventRecordPackageRoundTrip) {
  EventRecordPackage a;
  for (const char* code : {"a", "b"}) {
    EventRecord e;
    e.event_code.Assign(code);
    TaggedWriter w;
    // A list writes its items as they are, without adding heads. Each record is therefore encoded
    // as a complete structure with tag 0 before it is appended, and is read back with the same tag
    // below.
    w.WriteStruct(e, 0);
    a.records.Append(w.view());
  }
  EventRecordPackage b;
  ASSERT_EQ(Decode(Encode(a), b), CODEC_OK);
  ASSERT_EQ(b.records.count(), 2u);
  EventRecord e;
  TaggedReader r;
  // Taking the second item proves that the list found where the first one ends.
  r.SetBuffer(b.records.ItemView(1));
  ASSERT_EQ(r.ReadStruct(e, 0, true), CODEC_OK);
  EXPECT_EQ(e.event_code.view(), "b");
  EXPECT_STREQ(b.records.type_label(), "event.EventRecord");
}

TEST(WirePackets, RequestPackageOptionalStringsOnlyWhenNotEmpty) {
  RequestPackage a;
  a.tag0 = 2;
  a.app_key.Assign("KEY");
  a.record_bytes.Assign(Hex("09 00 00"));
  a.tag7 = 3;
  a.tag8 = 2;
  const std::string plain = Encode(a);
  // 70 03 is tag 7 with the value 3 and 80 02 is tag 8 with the value 2. Ending there shows that
  // the empty strings with higher tags left no bytes behind.
  EXPECT_EQ(ToHex(plain.substr(plain.size() - 4)), "70 03 80 02");
  a.extra_text_1.Assign("x1");
  const std::string with = Encode(a);
  // The optional strings follow tag 8, so cutting at the old size leaves just the new field: A6 is
  // tag 10 as a short string, 02 its length, and 78 31 the text x1.
  EXPECT_EQ(ToHex(with.substr(plain.size())), "A6 02 78 31");
  a.tag9.Assign("n");
  a.tag11.Assign("e");
  RequestPackage b;
  ASSERT_EQ(Decode(Encode(a), b), CODEC_OK);
  EXPECT_EQ(b.tag0, 2);
  EXPECT_EQ(b.app_key.view(), "KEY");
  EXPECT_EQ(ToHex(b.record_bytes.view()), "09 00 00");
  EXPECT_EQ(b.tag9.view(), "n");
  EXPECT_EQ(b.extra_text_1.view(), "x1");
  EXPECT_EQ(b.tag11.view(), "e");
  RequestPackage c;
  // The bytes without optional fields must still decode with success, leaving the absent string
  // empty.
  ASSERT_EQ(Decode(plain, c), CODEC_OK);
  EXPECT_EQ(c.extra_text_1.view(), "");
}

TEST(WirePackets, ResponseAndSocketPackagesRoundTrip) {
  ResponsePackage a;
  a.result_code = -1;
  a.tag1 = 5;
  // The length 2 is given because a string built from the bare literal would stop at its first
  // byte, which is zero.
  a.tag2.Assign(std::string("\0\1", 2));
  a.tag3.Assign("three");
  a.tag6 = -2;
  a.tag8.Assign("eight");
  ResponsePackage b;
  ASSERT_EQ(Decode(Encode(a), b), CODEC_OK);
  EXPECT_EQ(b.result_code, -1);
  EXPECT_EQ(b.tag1, 5);
  EXPECT_EQ(b.tag2.view(), std::string("\0\1", 2));
  EXPECT_EQ(b.tag3.view(), "three");
  EXPECT_EQ(b.tag6, -2);
  EXPECT_EQ(b.tag7.view(), "");
  EXPECT_EQ(b.tag8.view(), "eight");

  SocketRequestPackage q;
  ASSERT_EQ(MakeSealedHeader("BODY", q), CODEC_OK);
  SocketRequestPackage q2;
  ASSERT_EQ(Decode(Encode(q), q2), CODEC_OK);
  // After decoding, the header holds each key and value still in encoded form, head included.
  // DecodeRawStringMap turns them into plain text, which is what the comparisons below need.
  PairArray header("string", "string");
  ASSERT_EQ(DecodeRawStringMap(q2.header, header), CODEC_OK);
  ASSERT_EQ(header.size(), 4u);
  EXPECT_EQ(header.Key(3), "sor_key");
  EXPECT_EQ(header.Value(3), zh::settings::kSealedKey);
  EXPECT_EQ(q2.body.view(), "BODY");

  SocketResponsePackage s;
  s.tag0 = 1;
  s.header.Put("a", "b");
  s.body.Assign("sealed");
  SocketResponsePackage s2;
  const std::string bytes = Encode(s);
  ASSERT_EQ(Decode(bytes, s2), CODEC_OK);
  EXPECT_EQ(s2.tag0, 1);
  EXPECT_EQ(s2.body.view(), "sealed");
  EXPECT_EQ(s2.header.size(), 1u);
  // The byte 36 is the head of tag 3 as a short string, but also the character 6. The search
  // covers the whole encoding, so the header and body texts above must not contain that digit.
  EXPECT_EQ(bytes.find("\x36"), std::string::npos);  // empty tag 3 not written
  s.tag3.Assign("t");
  ASSERT_EQ(Decode(Encode(s), s2), CODEC_OK);
  EXPECT_EQ(s2.tag3.view(), "t");
}

TEST(WirePackets, AttributePacketRoundTrip) {
  AttributePacket a;
  a.version = 3;
  a.request_id = 1;
  a.service_name.Assign("test");
  a.function_name.Assign("test");
  a.data.Put("detail", std::string("\x0a\x0b", 2));
  ByteString encoded;
  ASSERT_EQ(a.Encode(encoded), CODEC_OK);
  const std::string bytes(encoded.view());
  // The packet starts with its own total size in four big-endian bytes, those four included.
  // Writing the expected value as three zeros and one byte works while the packet stays below 256
  // bytes.
  EXPECT_EQ(ToHex(bytes.substr(0, 4)), ToHex(Hex("00 00 00") + char(bytes.size())));
  // These are the last three fields: 8C is a zero at tag 8, and 98 0C and A8 0C are maps at tags 9
  // and 10 whose count is zero.
  EXPECT_EQ(ToHex(bytes.substr(bytes.size() - 5)), "8C 98 0C A8 0C");
  AttributePacket b;
  ASSERT_EQ(b.Decode(bytes.data(), bytes.size()), CODEC_OK);
  EXPECT_EQ(b.version, 3);
  EXPECT_EQ(b.request_id, 1);
  EXPECT_EQ(b.service_name.view(), "test");
  EXPECT_EQ(b.total_length, bytes.size());
  std::string_view detail;
  ASSERT_EQ(b.data.Find("detail", &detail), CODEC_OK);
  EXPECT_EQ(detail, std::string_view("\x0a\x0b", 2));
  // Three bytes cannot even hold the four-byte size, so the packet is refused.
  EXPECT_EQ(b.Decode(bytes.data(), 3), CODEC_DECODE_ERROR);
  // The initial version is 2.
  EXPECT_EQ(AttributePacket{}.version, 2);
}

// The parameters sit in a std::map, which sorts them by key. The expected text therefore follows
// key order, not the order in which a case lists its pairs.
struct ParamCase {
  std::map<std::string, std::string> params;
  const char* text;
};

TEST(WireParamText, EscapesJoinsAndLeavesOutLongPairs) {
  // Keys may have up to 64 bytes and values up to 1024. Each limit is tried with a string that
  // just fits and one that is a byte too long.
  const std::string v1024(1024, 'v'), v1025(1025, 'w'), k64(64, 'k'), k65(65, 'K');
  // A pair that is too long is dropped whole, and dropping it at the start, middle or end must not
  // leave a stray separator. The four characters | & = + are escaped, so 1|2 becomes 1%7C2, while
  // a percent sign passes through unchanged.
  const ParamCase cases[] = {
      {{{"b", "x=y"}, {"a", "1|2"}}, "a=1%7C2&b=x%3Dy"},
      {{{"a", "1"}, {"b", v1025}, {"c", "3"}}, "a=1&c=3"},
      {{{"a", v1025}, {"b", "2"}}, "b=2"},
      {{{"a", "1"}, {"b", v1025}}, "a=1"},
      {{{"a", v1025}}, ""},
      {{{k65, "1"}, {"z", "2"}}, "z=2"},
      {{{"k|&=+", "|&=+"}}, "k%7C%26%3D%2B=%7C%26%3D%2B"},
      {{{"a", ""}}, "a="},
      {{{"pct", "%7C%"}}, "pct=%7C%"},
  };
  for (const auto& c : cases) {
    PairArray pairs("string", "string");
    for (const auto& [k, v] : c.params) pairs.Put(k, v);
    ByteString text;
    // Success here includes the case in which the sole pair is dropped and the text comes out
    // empty. That differs from an array with no pairs, which returns false at the end of this
    // test.
    ASSERT_TRUE(BuildParamText(pairs, text));
    EXPECT_EQ(text.view(), c.text);
  }
  PairArray longest("string", "string");
  longest.Put(k64, v1024);
  ByteString text;
  ASSERT_TRUE(BuildParamText(longest, text));
  EXPECT_EQ(text.view(), k64 + "=" + v1024);
  PairArray none("string", "string");
  EXPECT_FALSE(BuildParamText(none, text));
}

// Separators inside keys and values have to come back as data: the escaped & in x=y&z must not
// split the pair, and the escaped = must not end the key.
TEST(WireParamText, ParseUndoesBuild) {
  PairArray pairs("string", "string");
  pairs.Put("a", "1|2");
  pairs.Put("b+", "x=y&z");
  pairs.Put("e", "");
  ByteString text;
  ASSERT_TRUE(BuildParamText(pairs, text));
  std::vector<std::pair<std::string, std::string>> back;
  ASSERT_TRUE(ParseParamText(text.view(), back));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0], (std::pair<std::string, std::string>{"a", "1|2"}));
  EXPECT_EQ(back[1], (std::pair<std::string, std::string>{"b+", "x=y&z"}));
  EXPECT_EQ(back[2], (std::pair<std::string, std::string>{"e", ""}));
  // The vector still holds three pairs at this point, so finding it empty afterwards shows that
  // parsing replaces old content. An empty text counts as valid and has no pairs.
  EXPECT_TRUE(ParseParamText("", back));
  EXPECT_TRUE(back.empty());
  EXPECT_FALSE(ParseParamText("a=1&novalue", back));
  // A trailing & opens one more pair, which has no = and so makes the whole text invalid.
  EXPECT_FALSE(ParseParamText("a=1&", back));
}

TEST(WireFrame, LengthCountsItselfAndTheLineEnd) {
  std::string frame;
  ASSERT_TRUE(FrameContent(std::string(100, 'c'), frame));
  // 100 bytes of content plus two for the length and two for the line end make 104, which is 68 in
  // hexadecimal.
  EXPECT_EQ(ToHex(frame.substr(0, 2)), "00 68");
  EXPECT_EQ(frame.substr(2, 100), std::string(100, 'c'));
  EXPECT_EQ(ToHex(frame.substr(102)), "0D 0A");
  std::string_view content;
  ASSERT_TRUE(UnframeContent(frame, content));
  EXPECT_EQ(content.size(), 100u);

  // This is the longest content that fits: 65531 + 4 = 65535, the largest 16-bit number. One more
  // byte would need 65536, so the next call fails and must leave the caller's string as it was.
  ASSERT_TRUE(FrameContent(std::string(65531, 'c'), frame));
  EXPECT_EQ(ToHex(frame.substr(0, 2)), "FF FF");
  frame = "keep";
  EXPECT_FALSE(FrameContent(std::string(65532, 'c'), frame));
  EXPECT_EQ(frame, "keep");

  EXPECT_FALSE(UnframeContent(Hex("00 05 41 0D 0A 00"), content));  // length disagrees
  // The length 5 is right here, but the last two bytes stand in the wrong order.
  EXPECT_FALSE(UnframeContent(Hex("00 05 41 0A 0D"), content));     // no CR LF
  // The length 3 agrees with the size, yet a frame needs at least four bytes for its length and
  // line end.
  EXPECT_FALSE(UnframeContent(Hex("00 03 0D"), content));
}

// The socket package read back from a request frame, and its opened body.
struct Unpacked {
  std::string content;
  SocketRequestPackage socket;
  std::string attribute;
};

// Removes the layers in the order they were put on: the frame, then the socket package, then the
// seal. The content is copied because the view points into the frame, and failures use EXPECT
// because the function returns a value.
Unpacked Unpack(const std::string& frame) {
  Unpacked u;
  std::string_view content;
  EXPECT_TRUE(UnframeContent(frame, content));
  u.content = std::string(content);
  EXPECT_EQ(Decode(u.content, u.socket), CODEC_OK);
  ByteString plain;
  EXPECT_TRUE(Open(u.socket.body.view(), plain));
  u.attribute = std::string(plain.view());
  return u;
}

// The three texts are the app key, extra_text_1 and extra_text_3, in that order. The last two are
// empty, so tests that use these fields expect both to come back empty.
const RequestFields kFields{"0ZEO3HQV5PJQ3MUQ", "", ""};

TEST(WireRequest, SocketPackageBytes) {
  std::string frame;
  ASSERT_TRUE(BuildRequestFrame("ev", {{"k", "v"}}, kFields, 1700000000000, frame));
  const Unpacked u = Unpack(frame);
  // 08 00 04 opens a map at tag 0 with four entries. Keys carry the head 06 and values 16, each
  // followed by a length, such as 0B for the 11 letters of wup_version. AC is 172, the length of
  // the last value. 1D 00 starts the body as a byte list at tag 1.
  std::string expected = Hex("08 00 04 06 0B") + "wup_version" + Hex("16 03") + "3.0" +
                         Hex("06 0D") + "TYPE_COMPRESS" + Hex("16 01") + "2" + Hex("06 09") +
                         "encr_type" + Hex("16 07") + "rsapost" + Hex("06 07") + "sor_key" +
                         Hex("16 AC") + zh::settings::kSealedKey + Hex("1D 00");
  ASSERT_EQ(ToHex(u.content.substr(0, expected.size())), ToHex(expected));
  // Then the body's length as an Int32 field with tag 0, and the body.
  TaggedReader r;
  // The length takes one, two or four bytes depending on its value, so it is read as a field
  // instead of being compared with fixed bytes.
  r.SetBuffer(u.content.substr(expected.size()));
  int32_t length = 0;
  ASSERT_EQ(r.ReadInt32(length, 0, true), CODEC_OK);
  EXPECT_EQ(static_cast<size_t>(length), u.socket.body.length());
  // After the length, the body has to reach exactly to the end: nothing may follow it in the
  // content.
  EXPECT_EQ(r.position() + length, r.length());
}

TEST(WireRequest, AttributePacketAndBodyBytes) {
  std::string frame;
  ASSERT_TRUE(BuildRequestFrame("ev", {}, kFields, 1700000000000, frame));
  const std::string a = Unpack(frame).attribute;
  ASSERT_GT(a.size(), 30u);
  // Each byte is made unsigned before it is shifted. A plain char of 80 or above may be negative
  // and would spread ones over the higher bits.
  const uint32_t prefix = uint32_t(uint8_t(a[0])) << 24 | uint32_t(uint8_t(a[1])) << 16 |
                          uint32_t(uint8_t(a[2])) << 8 | uint8_t(a[3]);
  EXPECT_EQ(prefix, a.size());
  // The head runs from tag 1 to tag 7: 10 03 is the version 3, 2C and 3C are zeros, 40 01 is 1 at
  // tag 4, the two texts have tags 5 and 6, and 7D 00 opens the data as a byte list.
  const std::string head =
      Hex("10 03 2C 3C 40 01 56 04") + "test" + Hex("66 04") + "test" + Hex("7D 00");
  ASSERT_EQ(ToHex(a.substr(4, head.size())), ToHex(head));
  EXPECT_EQ(ToHex(a.substr(a.size() - 5)), "8C 98 0C A8 0C");

  TaggedReader r;
  // The four size bytes are not a tagged field and have to be cut off first. Asking for tag 7 then
  // makes the reader skip the fields before it.
  r.SetBuffer(a.substr(4));
  ByteString body;
  ASSERT_EQ(r.ReadBytes(body, 7, true), CODEC_OK);
  const std::string b(body.view());
  // The data is itself an encoded map with one entry, whose key is detail and whose value is a
  // byte list at tag 1.
  const std::string body_head = Hex("08 00 01 06 06") + "detail" + Hex("1D 00");
  ASSERT_EQ(ToHex(b.substr(0, body_head.size())), ToHex(body_head));
  r.SetBuffer(b.substr(body_head.size()));
  int32_t length = 0;
  ASSERT_EQ(r.ReadInt32(length, 0, true), CODEC_OK);
  const std::string request = b.substr(body_head.size() + r.position());
  ASSERT_EQ(request.size(), static_cast<size_t>(length));
  // 0A opens a structure with tag 0 and 0B closes it, so the detail bytes are one wrapped
  // structure. That is why ReadStruct is used on them and not Decode.
  EXPECT_EQ(request.front(), '\x0A');
  EXPECT_EQ(request.back(), '\x0B');

  RequestPackage p;
  r.SetBuffer(request);
  ASSERT_EQ(r.ReadStruct(p, 0, true), CODEC_OK);
  EXPECT_EQ(p.tag0, 2);
  EXPECT_EQ(p.app_key.view(), "0ZEO3HQV5PJQ3MUQ");
  EXPECT_EQ(p.extra_text_3.view(), "");
  EXPECT_EQ(p.client_name.view(), "virovar1117");
  EXPECT_EQ(p.client_version.view(), "1.1.1.7");
  EXPECT_EQ(p.tag5, 2);
  EXPECT_EQ(p.tag7, 3);
  EXPECT_EQ(p.tag8, 2);
  EXPECT_EQ(p.extra_text_1.view(), "");

  EventRecordPackage pkg;
  // The two inner layers differ: record_bytes holds the package's fields without a structure head,
  // while each record inside the list has one.
  ASSERT_EQ(Decode(std::string(p.record_bytes.view()), pkg), CODEC_OK);
  ASSERT_EQ(pkg.records.count(), 1u);
  EventRecord e;
  r.SetBuffer(pkg.records.ItemView(0));
  ASSERT_EQ(r.ReadStruct(e, 0, true), CODEC_OK);
  EXPECT_EQ(e.event_code.view(), "ev");
  // The caller gives just a code, parameters and a time. These values for tags 3, 4, 5 and 8 are
  // filled in while the request is built.
  EXPECT_TRUE(e.tag3);
  EXPECT_EQ(e.tag4, -1);
  EXPECT_EQ(e.tag5, -1);
  EXPECT_EQ(e.param_text.view(), "");
  EXPECT_EQ(e.event_time_ms, 1700000000000);
  EXPECT_EQ(e.tag8, 0);
}

TEST(WireRequest, ConfigurationTextsGoIntoTheRequestPackage) {
  std::string frame;
  ASSERT_TRUE(BuildRequestFrame("ev", {}, RequestFields{"APPKEY", "one", "three"}, 0, frame));
  DecodedRequest d;
  ASSERT_TRUE(DecodeRequestFrame(frame, d));
  EXPECT_EQ(d.app_key, "APPKEY");
  EXPECT_EQ(d.extra_text_1, "one");
  EXPECT_EQ(d.extra_text_3, "three");
}

TEST(WireRequest, MakeDovazeRequestStampsWholeSecondsAndCutsAtNul) {
  std::string frame;
  // The lengths 3 and 9 keep the zero bytes inside the strings. Everything from the first zero on
  // is then cut, so the code becomes code and the pair becomes k=v, placed after b in key order.
  const std::map<std::string, std::string> params = {
      {std::string("k\0x", 3), std::string("v\0y", 3)}, {"b", "x=y"}};
  ASSERT_TRUE(MakeDovazeRequest(std::string_view("code\0tail", 9), params, frame, kFields));
  DecodedRequest d;
  std::string error;
  ASSERT_TRUE(DecodeRequestFrame(frame, d, &error)) << error;
  ASSERT_EQ(d.events.size(), 1u);
  EXPECT_EQ(d.events[0].event_code, "code");
  EXPECT_EQ(d.events[0].param_text, "b=x%3Dy&k=v");
  EXPECT_EQ(d.events[0].event_time_ms % 1000, 0);
  // The bound tells milliseconds from seconds: a present-day time in seconds is about a thousand
  // times smaller. The check above shows that the milliseconds are whole seconds.
  EXPECT_GT(d.events[0].event_time_ms, 1600000000000);
}

TEST(WireRequest, AFrameTooLongForItsLengthIsRefused) {
  std::map<std::string, std::string> params;
  // The start value is fixed so that each run gives the same text, and the unsigned arithmetic
  // wraps around without undefined behaviour.
  uint32_t x = 1;
  for (int i = 0; i < 80; ++i) {
    std::string v;
    // Each value has 1024 characters, the longest that is not dropped. The 80 values make 81920
    // characters drawn from 90 symbols, about 6.5 bits each, so even compressed they stay above
    // the 65531 bytes a frame can hold.
    for (int j = 0; j < 1024; ++j)
      v.push_back(static_cast<char>(33 + ((x = x * 1103515245 + 12345) >> 16) % 90));
    params["p" + std::to_string(i)] = v;
  }
  std::string content = "untouched";
  EXPECT_FALSE(MakeDovazeRequest("big", params, content, kFields));
  EXPECT_TRUE(content == "untouched");
}

// Builds an answer frame around any detail bytes (or none).
std::string AnswerWithDetail(const std::string* detail) {
  // Builds the layers from the inside out: the packet is encoded, then sealed, then put into a
  // socket package, which is encoded and framed. The detail bytes go in unchecked, so a test can
  // supply a malformed answer inside an otherwise proper frame.
  AttributePacket a;
  a.version = 3;
  a.service_name.Assign("test");
  a.function_name.Assign("test");
  // Without detail bytes the map still gets an entry under another key, so the parser meets a
  // filled map in which its key is missing.
  if (detail)
    a.data.Put("detail", *detail);
  else
    a.data.Put("other", "x");
  ByteString encoded, sealed;
  EXPECT_EQ(a.Encode(encoded), CODEC_OK);
  EXPECT_TRUE(Seal(encoded.view(), sealed));
  SocketResponsePackage s;
  s.body.Assign(sealed.view());
  std::string frame;
  EXPECT_TRUE(FrameContent(Encode(s), frame));
  return frame;
}

// A ResponsePackage without its tag 0.
struct NoResultCode final : TaggedStruct {
  const char* class_name() const override { return "common.ResponsePackage"; }
  int write_to(TaggedWriter& w) const override {
    // Writes tags 1 to 6 in rising order, as the reader searches forward. Leaving out tag 0 makes
    // the result code the missing field, while the rest stays decodable.
    int r = w.WriteInt32(0, 1);
    if (r == CODEC_OK) r = w.WriteBytes("", 0, 2);
    if (r == CODEC_OK) r = w.WriteString("", 3);
    if (r == CODEC_OK) r = w.WriteChar(0, 4);
    if (r == CODEC_OK) r = w.WriteChar(0, 5);
    if (r == CODEC_OK) r = w.WriteInt64(0, 6);
    return r;
  }
  // Present because the base class asks for it. These tests write the structure and do not read it
  // back.
  int read_from(TaggedReader&) override { return CODEC_OK; }
};

TEST(WireResponse, ResultCodesFromTheAnsweringSide) {
  for (int code : {0, 1, -1, 127, -128}) {
    std::string frame;
    ASSERT_TRUE(BuildResponseFrame(static_cast<int8_t>(code), frame));
    // 99 is not among the codes tried, so a parser that reported success without setting the
    // result would be noticed.
    int32_t result = 99;
    ASSERT_TRUE(ParseDovazeResponse(frame, result)) << code;
    EXPECT_EQ(result, code);
  }
  // The byte 0xFF is -1 and 0x7F is 127.
  ResponsePackage p;
  p.result_code = -1;
  EXPECT_EQ(ToHex(Encode(p).substr(0, 2)), "00 FF");
}

TEST(WireResponse, FailuresLeaveTheResultCodeAlone) {
  std::string good;
  ASSERT_TRUE(BuildResponseFrame(0, good));
  TaggedWriter w;
  NoResultCode no_code;
  // The detail bytes must be a structure with tag 0, so both variants go through WriteStruct and
  // differ in whether the result code is there.
  w.WriteStruct(no_code, 0);
  const std::string no_tag0(w.view());
  ResponsePackage full;
  TaggedWriter w2;
  w2.WriteStruct(full, 0);
  const std::string ok_detail(w2.view());

  std::string corrupt_body = good;
  // The tenth byte from the end lies before the line end, so the content changes while the length
  // and CR LF stay right.
  corrupt_body[corrupt_body.size() - 10] ^= 0x55;
  // The cases fail at different depths: frames too short for any content, a missing detail entry,
  // a detail without its result code, a shortened frame, a changed byte, and bytes with no
  // structure at all.
  const std::string cases[] = {
      "",
      Hex("00"),
      Hex("00 04"),
      Hex("00 04 0D"),
      Hex("00 04 0D 0A"),
      AnswerWithDetail(nullptr),
      AnswerWithDetail(&no_tag0),
      good.substr(0, good.size() - 20),
      corrupt_body,
      std::string(100, '\xAA'),
  };
  for (const auto& c : cases) {
    // -7 is a marker that has to survive a failed parse, so callers can keep a default in the
    // variable.
    int32_t result = -7;
    EXPECT_FALSE(ParseDovazeResponse(c, result)) << ToHex(c.substr(0, 16));
    EXPECT_EQ(result, -7);
  }
  int32_t result = -7;
  // The same helper with a full package succeeds, which ties the failures above to the detail
  // bytes and not to the way the frame was built.
  EXPECT_TRUE(ParseDovazeResponse(AnswerWithDetail(&ok_detail), result));
  EXPECT_EQ(result, 0);
}

TEST(WireResponse, LengthAndLineEndAreNotChecked) {
  std::string frame;
  ASSERT_TRUE(BuildResponseFrame(5, frame));
  // The length is set to zero and the last byte no longer is a line feed, yet the answer parses.
  // UnframeContent is stricter: it refuses a wrong length or line end.
  frame[0] = frame[1] = 0;
  frame[frame.size() - 1] = 'x';
  int32_t result = 0;
  ASSERT_TRUE(ParseDovazeResponse(frame, result));
  EXPECT_EQ(result, 5);
}

TEST(WireService, DecodesARequestDownToItsParameters) {
  // The values hold | + = and & so that the pairs match only if the text is split before its
  // escapes are undone. The parameter named event_code must stay separate from the event's own
  // code.
  const std::map<std::string, std::string> params = {
      {"A3", "00112233445566778899aabbccddeeff"}, {"event_code", "x|y"}, {"v", "1+1=2&3"}};
  std::string frame;
  ASSERT_TRUE(BuildRequestFrame("install_end", params, kFields, 1234000, frame));
  DecodedRequest d;
  std::string error;
  ASSERT_TRUE(DecodeRequestFrame(frame, d, &error)) << error;
  ASSERT_EQ(d.header.size(), 4u);
  EXPECT_EQ(d.header[0], (std::pair<std::string, std::string>{"wup_version", "3.0"}));
  EXPECT_EQ(d.header[3].second, zh::settings::kSealedKey);
  EXPECT_EQ(d.app_key, "0ZEO3HQV5PJQ3MUQ");
  EXPECT_EQ(d.client_name, "virovar1117");
  EXPECT_EQ(d.client_version, "1.1.1.7");
  ASSERT_EQ(d.events.size(), 1u);
  EXPECT_EQ(d.events[0].event_code, "install_end");
  EXPECT_EQ(d.events[0].event_time_ms, 1234000);
  // The map is already sorted by key, the order in which the pairs are written, so the comparison
  // can cover order as well as content.
  const TextPairs expected(params.begin(), params.end());
  EXPECT_EQ(d.events[0].params, expected);
}

TEST(WireService, RefusesBrokenRequestsWithAReason) {
  std::string frame;
  ASSERT_TRUE(BuildRequestFrame("e", {}, kFields, 0, frame));
  std::string tampered = frame;
  tampered[tampered.size() - 20] ^= 1;
  std::string cut = frame.substr(0, frame.size() - 1);
  // One request has a flipped bit, one has lost its last byte so that its length disagrees, and
  // one is a frame of length 4 without content. The length given for the last literal keeps its
  // leading zero byte.
  for (const auto& f : {tampered, cut, std::string("\x00\x04\r\n", 4)}) {
    DecodedRequest d;
    std::string error;
    EXPECT_FALSE(DecodeRequestFrame(f, d, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
