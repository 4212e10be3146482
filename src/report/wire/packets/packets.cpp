/*
 * Fixes the field order of each package for writing and reading, and wraps packages in the
 * AttributePacket envelope. Structures with several fields list their steps in a Chain, tags
 * increasing, because the reader searches only forward. Fields that are written only when
 * non-empty are read as optional. String maps come back from reading as encoded entries, which
 * DecodeRawStringMap turns into plain text.
 */
#include "report/wire/packets/packets.h"

#include <cstring>

#include "report/wire/codec/tagged_reader.h"
#include "report/wire/codec/tagged_writer.h"

namespace dovaze {

namespace {

// Runs the steps in order and stops at the first status other than CODEC_OK.
template <class... Steps>
int Chain(Steps&&... steps) {
  // The comma fold goes left to right, and once r holds a failure the remaining steps are passed
  // over uncalled. The steps are lambdas for that reason: plain calls as arguments would all run
  // before Chain is entered, in no fixed order.
  int r = CODEC_OK;
  ((r == CODEC_OK ? (r = steps()) : r), ...);
  return r;
}

// An empty text leaves no field at all and counts as success, so the reading side must ask for its
// tag with required false.
int WriteIfNotEmpty(TaggedWriter& w, const ByteString& text, uint8_t tag) {
  return text.empty() ? CODEC_OK : w.WriteString(text, tag);
}

}  // namespace

// All nine fields go out even when empty or zero, since read_from requires each of them. A new
// field needs a higher tag and a step at the same place in both methods.
int EventRecord::write_to(TaggedWriter& w) const {
  return Chain([&] { return w.WriteString(tag0, 0); }, [&] { return w.WriteString(tag1, 1); },
               [&] { return w.WriteString(event_code, 2); }, [&] { return w.WriteBool(tag3, 3); },
               [&] { return w.WriteInt64(tag4, 4); }, [&] { return w.WriteInt64(tag5, 5); },
               [&] { return w.WriteString(param_text, 6); },
               [&] { return w.WriteInt64(event_time_ms, 7); },
               [&] { return w.WriteInt32(tag8, 8); });
}

// Members are filled one after another, so a failure in the middle leaves the earlier ones
// changed.
int EventRecord::read_from(TaggedReader& r) {
  return Chain(
      [&] { return r.ReadString(tag0, 0, true); }, [&] { return r.ReadString(tag1, 1, true); },
      [&] { return r.ReadString(event_code, 2, true); }, [&] { return r.ReadBool(tag3, 3, true); },
      [&] { return r.ReadInt64(tag4, 4, true); }, [&] { return r.ReadInt64(tag5, 5, true); },
      [&] { return r.ReadString(param_text, 6, true); },
      [&] { return r.ReadInt64(event_time_ms, 7, true); },
      [&] { return r.ReadInt32(tag8, 8, true); });
}

// Writes the list field alone; the heads around a structure come from WriteStruct, when the
// package is nested through it.
int EventRecordPackage::write_to(TaggedWriter& w) const { return w.WriteList(records, 0); }

int EventRecordPackage::read_from(TaggedReader& r) { return r.ReadList(records, 0, true); }

// Tags 0 to 8 are written even when empty, 9 to 11 only with text in them. record_bytes goes out
// as a byte list, so its contents are not interpreted at this level.
int RequestPackage::write_to(TaggedWriter& w) const {
  return Chain(
      [&] { return w.WriteChar(tag0, 0); }, [&] { return w.WriteString(app_key, 1); },
      [&] { return w.WriteString(extra_text_3, 2); }, [&] { return w.WriteString(client_name, 3); },
      [&] { return w.WriteString(client_version, 4); }, [&] { return w.WriteInt32(tag5, 5); },
      [&] { return w.WriteBytes(record_bytes, 6); }, [&] { return w.WriteChar(tag7, 7); },
      [&] { return w.WriteChar(tag8, 8); }, [&] { return WriteIfNotEmpty(w, tag9, 9); },
      [&] { return WriteIfNotEmpty(w, extra_text_1, 10); },
      [&] { return WriteIfNotEmpty(w, tag11, 11); });
}

// An absent tag 9, 10 or 11 leaves its member unchanged, so an object used for a second read can
// keep text from the first.
int RequestPackage::read_from(TaggedReader& r) {
  return Chain(
      [&] { return r.ReadChar(tag0, 0, true); }, [&] { return r.ReadString(app_key, 1, true); },
      [&] { return r.ReadString(extra_text_3, 2, true); },
      [&] { return r.ReadString(client_name, 3, true); },
      [&] { return r.ReadString(client_version, 4, true); },
      [&] { return r.ReadInt32(tag5, 5, true); },
      [&] { return r.ReadBytes(record_bytes, 6, true); }, [&] { return r.ReadChar(tag7, 7, true); },
      [&] { return r.ReadChar(tag8, 8, true); }, [&] { return r.ReadString(tag9, 9, false); },
      [&] { return r.ReadString(extra_text_1, 10, false); },
      [&] { return r.ReadString(tag11, 11, false); });
}

int ResponsePackage::write_to(TaggedWriter& w) const {
  return Chain([&] { return w.WriteChar(result_code, 0); }, [&] { return w.WriteInt32(tag1, 1); },
               [&] { return w.WriteBytes(tag2, 2); }, [&] { return w.WriteString(tag3, 3); },
               [&] { return w.WriteChar(tag4, 4); }, [&] { return w.WriteChar(tag5, 5); },
               [&] { return w.WriteInt64(tag6, 6); }, [&] { return WriteIfNotEmpty(w, tag7, 7); },
               [&] { return WriteIfNotEmpty(w, tag8, 8); });
}

// Tags 0 to 6 must all be present: an answer that lacks one of them fails as a whole, even for a
// caller who wants only result_code.
int ResponsePackage::read_from(TaggedReader& r) {
  return Chain(
      [&] { return r.ReadChar(result_code, 0, true); }, [&] { return r.ReadInt32(tag1, 1, true); },
      [&] { return r.ReadBytes(tag2, 2, true); }, [&] { return r.ReadString(tag3, 3, true); },
      [&] { return r.ReadChar(tag4, 4, true); }, [&] { return r.ReadChar(tag5, 5, true); },
      [&] { return r.ReadInt64(tag6, 6, true); }, [&] { return r.ReadString(tag7, 7, false); },
      [&] { return r.ReadString(tag8, 8, false); });
}

int SocketRequestPackage::write_to(TaggedWriter& w) const {
  return Chain([&] { return w.WriteStringMap(header, 0); }, [&] { return w.WriteBytes(body, 1); });
}

// Not the mirror of write_to: that takes plain pairs, while ReadRawMap keeps the heads on keys and
// values. Writing a package just read would encode its header entries a second time; pass them
// through DecodeRawStringMap first.
int SocketRequestPackage::read_from(TaggedReader& r) {
  return Chain([&] { return r.ReadRawMap(header, 0, true); },
               [&] { return r.ReadBytes(body, 1, true); });
}

int SocketResponsePackage::write_to(TaggedWriter& w) const {
  return Chain([&] { return w.WriteInt32(tag0, 0); }, [&] { return w.WriteStringMap(header, 1); },
               [&] { return w.WriteBytes(body, 2); }, [&] { return WriteIfNotEmpty(w, tag3, 3); });
}

// header holds encoded entries afterwards, as in the request, and body is still sealed; opening it
// is left to the caller.
int SocketResponsePackage::read_from(TaggedReader& r) {
  return Chain(
      [&] { return r.ReadInt32(tag0, 0, true); }, [&] { return r.ReadRawMap(header, 1, true); },
      [&] { return r.ReadBytes(body, 2, true); }, [&] { return r.ReadString(tag3, 3, false); });
}

// One writer serves two rounds. data is encoded first and stored in body; after the reset the
// packet's own fields are written, with body among them as tag 7. Without the reset the map would
// also stand in front of tag 1. Setting data is enough for a caller, as anything put in body is
// replaced.
int AttributePacket::Encode(ByteString& out) {
  TaggedWriter w;
  int r = w.WriteBytesMap(data, 0);
  if (r == CODEC_OK) r = body.Assign(w.data(), w.length());
  if (r != CODEC_OK) return r;
  w.reset();
  r = Chain([&] { return w.WriteShort(version, 1); }, [&] { return w.WriteChar(tag2, 2); },
            [&] { return w.WriteInt32(tag3, 3); }, [&] { return w.WriteInt32(request_id, 4); },
            [&] { return w.WriteString(service_name, 5); },
            [&] { return w.WriteString(function_name, 6); }, [&] { return w.WriteBytes(body, 7); },
            [&] { return w.WriteInt32(tag8, 8); }, [&] { return w.WriteStringMap(tag9, 9); },
            [&] { return w.WriteStringMap(tag10, 10); });
  if (r != CODEC_OK) return r;
  // The prefix counts itself: 96 bytes of fields give 100, written as 00 00 00 64.
  const size_t total = w.length() + 4;
  if (total > UINT32_MAX) return CODEC_NO_MEMORY;
  const uint8_t prefix[4] = {static_cast<uint8_t>(total >> 24), static_cast<uint8_t>(total >> 16),
                             static_cast<uint8_t>(total >> 8), static_cast<uint8_t>(total)};
  // Up to here a failure leaves out as it was; from here on its old contents are gone.
  out.Clear();
  if ((r = out.Reserve(total + 1)) != CODEC_OK) return r;
  if ((r = out.Append(prefix, 4)) != CODEC_OK) return r;
  return out.Append(w.data(), w.length());
}

int AttributePacket::Decode(const void* bytes, size_t length) {
  if (length < 4 || !bytes) return CODEC_DECODE_ERROR;
  const auto* p = static_cast<const uint8_t*>(bytes);
  TaggedReader r;
  // The fields begin behind the 4-byte prefix, which is taken into total_length at the end.
  int s = r.SetBuffer(p + 4, static_cast<int64_t>(length - 4));
  if (s != CODEC_OK) return s;
  // version, request_id, the two names and body must be present. The other fields are optional and
  // keep their present values when absent, although Encode writes them all.
  s = Chain(
      [&] { return r.ReadShort(version, 1, true); }, [&] { return r.ReadChar(tag2, 2, false); },
      [&] { return r.ReadInt32(tag3, 3, false); }, [&] { return r.ReadInt32(request_id, 4, true); },
      [&] { return r.ReadString(service_name, 5, true); },
      [&] { return r.ReadString(function_name, 6, true); },
      [&] { return r.ReadBytes(body, 7, true); }, [&] { return r.ReadInt32(tag8, 8, false); },
      [&] { return r.ReadRawMap(tag9, 9, false); }, [&] { return r.ReadRawMap(tag10, 10, false); });
  if (s != CODEC_OK) return s;
  // The same reader now goes over the bytes of body, whose one map has tag 0 again, so the
  // position left behind the packet's fields must return to the start.
  r.rewind();
  if ((s = r.SetBuffer(body.data(), static_cast<int64_t>(body.length()))) != CODEC_OK) return s;
  // The map is read as optional, and an absent one leaves the destination unchanged; without the
  // clearing, entries of an earlier Decode would remain.
  data.Clear();
  if ((s = r.ReadBytesMap(data, 0, false)) != CODEC_OK) return s;
  // Set only once everything else has decoded. The casts come before the shifts because a byte of
  // 0x80 or more, shifted by 24 as an int, would reach the sign bit. The bytes 00 00 01 02 give
  // 258.
  total_length = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                 static_cast<uint32_t>(p[2]) << 8 | p[3];
  return CODEC_OK;
}

// Keys are expected with tag 0 and values with tag 1, as TaggedWriter::WriteMap writes them. out
// is not cleared first, and entries decoded before a failing one stay in it.
int DecodeRawStringMap(const PairArray& raw, PairArray& out) {
  ByteString key, value;
  for (size_t i = 0; i < raw.size(); ++i) {
    // New readers for each entry start at position 0, so nothing has to be rewound between
    // entries.
    TaggedReader kr, vr;
    std::string_view k = raw.Key(i), v = raw.Value(i);
    int r = kr.SetBuffer(k);
    if (r == CODEC_OK) r = kr.ReadString(key, 0, true);
    if (r == CODEC_OK) r = vr.SetBuffer(v);
    if (r == CODEC_OK) r = vr.ReadString(value, 1, true);
    if (r == CODEC_OK) r = out.Put(key.view(), value.view());
    if (r != CODEC_OK) return r;
  }
  return CODEC_OK;
}

}  // namespace dovaze
