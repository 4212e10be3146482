/*
 * Decodes tagged binary fields from its own copy of the input, with one position that moves
 * forward through it. A typed read goes through FindField, which skips fields with lower tags and
 * consumes the matching head, and then fetches the payload with Take; reads must therefore come in
 * ascending tag order. A missing optional field counts as success and leaves the output as it was.
 * Skipping may carry the position past the end unchecked; the next head, Take or container check
 * catches that. A failed read does not rewind.
 */
#include "report/wire/codec/tagged_reader.h"

#include <cstdarg>
#include <cstdio>

#include "report/wire/codec/item_array.h"
#include "report/wire/codec/tagged_struct.h"

namespace dovaze {

namespace {

// Containers nest only a few levels in real packets; the cap keeps a hostile
// input from recursing the skip steps until the stack runs out.
constexpr int kMaxSkipNesting = 64;

// Heads carry the type as a raw nibble, which may be no FieldType at all (14 or 15), so
// comparisons are made on numbers.
constexpr uint8_t Code(FieldType t) { return static_cast<uint8_t>(t); }

// The bytes 01 02 give 0x0102, or 258. Callers pass at most 8 bytes, which is what the result
// holds.
uint64_t BigEndian(const uint8_t* p, int size) {
  uint64_t v = 0;
  for (int i = 0; i < size; ++i) v = v << 8 | p[i];
  return v;
}

// Messages are cut to the 31 characters the text holds, on purpose.
void FormatInto(char (&out)[kErrorTextSize], const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, sizeof out, format, args);
  va_end(args);
}

}  // namespace

// Drops any pending note first, since error_text would otherwise format it over this message.
void TaggedReader::SetError(const char* format, ...) {
  pending_ = Pending::None;
  va_list args;
  va_start(args, format);
  std::vsnprintf(error_text_, sizeof error_text_, format, args);
  va_end(args);
}

// Notes only the kind and the number and leaves the formatting to error_text. Running into the end
// is ordinary when a trailing optional field is missing, so that path stays cheap.
int TaggedReader::Overflow() {
  pending_ = Pending::Overflow;
  pending_value_ = static_cast<unsigned>(buffer_.length());
  return CODEC_DECODE_ERROR;
}

// Formats a pending note on the first request and then forgets it, so a second call returns the
// same text. A note may come from an optional field that was merely absent, so the text means
// something only after a failed read. The pointer is to the reader's own array, which later errors
// overwrite.
const char* TaggedReader::error_text() const {
  if (pending_ == Pending::NotFound) {
    FormatInto(error_text_, "tag %d not found", static_cast<int>(pending_value_));
  } else if (pending_ == Pending::Overflow) {
    FormatInto(error_text_, "buffer overflow when peekBuf, over %u.", pending_value_);
  }
  pending_ = Pending::None;
  return error_text_;
}

// The bytes are copied, so the caller's buffer is not needed afterwards. Pointers from an earlier
// Take must not be used after this call.
int TaggedReader::SetBuffer(const void* bytes, int64_t length) {
  if (length < 0 || (!bytes && length) || static_cast<uint64_t>(length) > SIZE_MAX) {
    return CODEC_NO_MEMORY;
  }
  position_ = 0;
  return buffer_.Assign(bytes, static_cast<size_t>(length));
}

// When fewer than size bytes are left, the position stays where it was. The pointer goes into
// buffer_, with no copy made.
int TaggedReader::Take(size_t size, const uint8_t** bytes) {
  if (position_ + size > buffer_.length()) return Overflow();
  *bytes = buffer_.data() + position_;
  position_ += size;
  return CODEC_OK;
}

// Reads a head without moving. The low nibble is the type and the high nibble the tag: 0x1A is tag
// 1, StructBegin. A high nibble of 15 means that the tag is in the next byte: 0xF6 0x14 is tag 20,
// String1.
int TaggedReader::PeekHead(uint8_t& type, uint8_t& tag, size_t& head_size) {
  const size_t length = buffer_.length();
  if (position_ >= length) return Overflow();
  const uint8_t* p = buffer_.data() + position_;
  type = p[0] & 0x0F;
  if (p[0] < 0xF0) {
    tag = p[0] >> 4;
    head_size = 1;
  } else {
    if (position_ + 2 > length) return Overflow();
    tag = p[1];
    head_size = 2;
  }
  head_[0] = p[0];
  head_[1] = tag;
  return CODEC_OK;
}

int TaggedReader::ReadHead(uint8_t& type, uint8_t& tag) {
  size_t head_size = 0;
  if (int r = PeekHead(type, tag, head_size); r != CODEC_OK) return r;
  position_ += head_size;
  return CODEC_OK;
}

// Stops in front of the first head whose tag is not lower, without consuming it, so a later read
// can still find that field. With tags 0, 1 and 3 in the buffer, a search for 2 skips two fields
// and reports absent, and a search for 3 then succeeds at once. The end of the buffer also counts
// as absent; a field that cannot be skipped is a real error.
int TaggedReader::SkipToTag(uint8_t tag) {
  for (;;) {
    uint8_t type = 0, found = 0;
    size_t head_size = 0;
    if (PeekHead(type, found, head_size) != CODEC_OK) return CODEC_ABSENT;
    if (found >= tag || type == Code(FieldType::StructEnd)) {
      if (found == tag) return CODEC_OK;
      pending_ = Pending::NotFound;
      pending_value_ = found;
      return CODEC_ABSENT;
    }
    position_ += head_size;
    if (int r = SkipField(static_cast<FieldType>(type)); r != CODEC_OK) return r;
  }
}

int TaggedReader::SkipWholeField() {
  uint8_t type = 0, tag = 0;
  if (int r = ReadHead(type, tag); r != CODEC_OK) return r;
  return SkipField(static_cast<FieldType>(type));
}

// Expects the head to be consumed already and moves past the payload alone. Fixed-size payloads
// and string contents are stepped over without a bounds check, so a caller that uses the skipped
// range must compare position_ with the buffer length itself.
int TaggedReader::SkipField(FieldType type) {
  const uint8_t* p = nullptr;
  switch (type) {
    case FieldType::Char:
      position_ += 1;
      return CODEC_OK;
    case FieldType::Short:
      position_ += 2;
      return CODEC_OK;
    case FieldType::Int32:
    case FieldType::Fixed4:
      position_ += 4;
      return CODEC_OK;
    case FieldType::Int64:
    case FieldType::Fixed8:
      position_ += 8;
      return CODEC_OK;
    case FieldType::String1:
      if (int r = Take(1, &p); r != CODEC_OK) return r;
      position_ += p[0];
      return CODEC_OK;
    case FieldType::String4:
      if (int r = Take(4, &p); r != CODEC_OK) return r;
      position_ += BigEndian(p, 4);
      return CODEC_OK;
    case FieldType::Map:
    case FieldType::List: {
      // Counting maps and lists is enough: nested structs are walked in a loop, so the recursion
      // cannot deepen without passing here.
      if (depth_ >= kMaxSkipNesting) {
        SetError("skipField nesting over %d.", kMaxSkipNesting);
        return CODEC_DECODE_ERROR;
      }
      int32_t count = 0;
      if (int r = ReadInt32(count, 0, true); r != CODEC_OK) return r;
      // Widened before doubling, because a map count above 1073741823 would overflow 32 bits.
      const int64_t fields = type == FieldType::Map ? int64_t{count} * 2 : count;
      ++depth_;
      int r = CODEC_OK;
      // Every element takes at least its head byte, so an exaggerated count fails at the end of
      // the buffer instead of running its full length.
      for (int64_t i = 0; r == CODEC_OK && i < fields; ++i) r = SkipWholeField();
      --depth_;
      return r;
    }
    case FieldType::StructBegin:
      return SkipToStructEnd();
    case FieldType::StructEnd:
    case FieldType::Zero:
      return CODEC_OK;
    case FieldType::SimpleList: {
      uint8_t inner = 0, inner_tag = 0;
      if (int r = ReadHead(inner, inner_tag); r != CODEC_OK) return r;
      if (inner != Code(FieldType::Char)) {
        SetError("skipField with invalid type, type value: %d, %d.", Code(FieldType::SimpleList),
                 inner);
        return CODEC_DECODE_ERROR;
      }
      int32_t size = 0;
      if (int r = ReadInt32(size, 0, true); r != CODEC_OK) return r;
      // A negative size would move the search backwards, for ever.
      if (size < 0) {
        SetError("skipField with invalid size: %d.", size);
        return CODEC_DECODE_ERROR;
      }
      position_ += static_cast<uint32_t>(size);
      return CODEC_OK;
    }
  }
  SetError("skipField with invalid type, type value:%d.", Code(type));
  return CODEC_DECODE_ERROR;
}

// Starts just after a StructBegin head, hence depth 1, and ends just after the matching StructEnd.
// For 0A 00 05 0B 0B the inner begin makes 2, the Char field is skipped, and the two ends bring it
// to 1 and then 0. Keeping the count in a local avoids recursion for structs directly inside
// structs.
int TaggedReader::SkipToStructEnd() {
  int depth = 1;
  for (;;) {
    uint8_t type = 0, tag = 0;
    if (int r = ReadHead(type, tag); r != CODEC_OK) return r;
    if (type == Code(FieldType::StructBegin)) {
      ++depth;
    } else if (type == Code(FieldType::StructEnd)) {
      if (--depth == 0) return CODEC_OK;
    } else if (int r = SkipField(static_cast<FieldType>(type)); r != CODEC_OK) {
      return r;
    }
  }
}

// On success the head is consumed and the position is at the payload; type is what the input
// holds, which the caller has to check. CODEC_ABSENT comes back only for optional fields, while a
// required one turns into a decode error with its own message.
int TaggedReader::FindField(uint8_t tag, bool required, uint8_t& type) {
  int r = SkipToTag(tag);
  if (r == CODEC_ABSENT) {
    if (!required) return CODEC_ABSENT;
    SetError("require field not exist, tag: %d", tag);
    return CODEC_DECODE_ERROR;
  }
  if (r != CODEC_OK) return r;
  uint8_t found = 0;
  return ReadHead(type, found);
}

// Accepts each integer type up to widest, so a value written in a narrower form still reads:
// ReadInt32 takes Zero, Char, Short or Int32 but refuses Int64. Zero has no payload; the head
// alone says it.
int TaggedReader::ReadInteger(int64_t& value, uint8_t tag, bool required, FieldType widest,
                              const char* name) {
  uint8_t type = 0;
  if (int r = FindField(tag, required, type); r != CODEC_OK) return r;
  int size = 0;
  if (type == Code(FieldType::Zero)) {
    value = 0;
    return CODEC_OK;
  }
  if (type <= Code(widest)) size = 1 << type;  // Char 1, Short 2, Int32 4, Int64 8
  if (size == 0) {
    SetError("read '%s' type mismatch, tag: %d, get type: %d.", name, tag, type);
    return CODEC_DECODE_ERROR;
  }
  const uint8_t* p = nullptr;
  if (int r = Take(static_cast<size_t>(size), &p); r != CODEC_OK) return r;
  // The cast to the signed type of the encoded width extends the sign: a Short FF FE is 0xFFFE
  // here and becomes -2, where a plain widening would give 65534.
  const uint64_t raw = BigEndian(p, size);
  switch (size) {
    case 1:
      value = static_cast<int8_t>(raw);
      break;
    case 2:
      value = static_cast<int16_t>(raw);
      break;
    case 4:
      value = static_cast<int32_t>(raw);
      break;
    default:
      value = static_cast<int64_t>(raw);
  }
  return CODEC_OK;
}

// Like the other integer readers, stores only when a field was read, so a default set by the
// caller survives an absent optional field. The narrowing loses nothing, as ReadInteger refused
// wider types.
int TaggedReader::ReadChar(int8_t& value, uint8_t tag, bool required) {
  int64_t v = 0;
  int r = ReadInteger(v, tag, required, FieldType::Char, "Char");
  if (r == CODEC_OK) value = static_cast<int8_t>(v);
  return r == CODEC_ABSENT ? CODEC_OK : r;
}

// Travels as a Char or Zero; every non-zero byte counts as true, 0xFF as well as 1.
int TaggedReader::ReadBool(bool& value, uint8_t tag, bool required) {
  int64_t v = 0;
  int r = ReadInteger(v, tag, required, FieldType::Char, "Char");
  if (r == CODEC_OK) value = v != 0;
  return r == CODEC_ABSENT ? CODEC_OK : r;
}

int TaggedReader::ReadShort(int16_t& value, uint8_t tag, bool required) {
  int64_t v = 0;
  int r = ReadInteger(v, tag, required, FieldType::Short, "Short");
  if (r == CODEC_OK) value = static_cast<int16_t>(v);
  return r == CODEC_ABSENT ? CODEC_OK : r;
}

int TaggedReader::ReadInt32(int32_t& value, uint8_t tag, bool required) {
  int64_t v = 0;
  int r = ReadInteger(v, tag, required, FieldType::Int32, "Int32");
  if (r == CODEC_OK) value = static_cast<int32_t>(v);
  return r == CODEC_ABSENT ? CODEC_OK : r;
}

int TaggedReader::ReadInt64(int64_t& value, uint8_t tag, bool required) {
  int64_t v = 0;
  int r = ReadInteger(v, tag, required, FieldType::Int64, "Int64");
  if (r == CODEC_OK) value = v;
  return r == CODEC_ABSENT ? CODEC_OK : r;
}

// String1 has a one-byte length, so at most 255 bytes; String4 has a four-byte one. 06 03 61 62 63
// is tag 0 with the text abc. The old value is replaced only once the whole content is known to be
// in the buffer.
int TaggedReader::ReadString(ByteString& value, uint8_t tag, bool required) {
  uint8_t type = 0;
  int r = FindField(tag, required, type);
  if (r != CODEC_OK) return r == CODEC_ABSENT ? CODEC_OK : r;
  const uint8_t* p = nullptr;
  uint32_t size = 0;
  if (type == Code(FieldType::String1)) {
    if ((r = Take(1, &p)) != CODEC_OK) return r;
    size = p[0];
  } else if (type == Code(FieldType::String4)) {
    if ((r = Take(4, &p)) != CODEC_OK) return r;
    size = static_cast<uint32_t>(BigEndian(p, 4));
    if (size > kMaxString4Length) {
      SetError("invalid string size, tag: %d, size: %d", tag, static_cast<int32_t>(size));
      return CODEC_DECODE_ERROR;
    }
  } else {
    SetError("read 'string' type mismatch, tag: %d, get type: %d.", tag, type);
    return CODEC_DECODE_ERROR;
  }
  if ((r = Take(size, &p)) != CODEC_OK) return r;
  return value.Assign(p, size);
}

// A byte array is a SimpleList head, a Char head for the element type, a count field with tag 0
// and then the raw bytes. 1D 00 00 03 and three bytes is tag 1 with length 3: the second 00 is the
// head of the count and 03 its value.
int TaggedReader::ReadBytes(ByteString& value, uint8_t tag, bool required) {
  uint8_t type = 0;
  int r = FindField(tag, required, type);
  if (r != CODEC_OK) return r == CODEC_ABSENT ? CODEC_OK : r;
  if (type != Code(FieldType::SimpleList)) {
    SetError("type mismatch, tag: %d, type: %d", tag, type);
    return CODEC_DECODE_ERROR;
  }
  uint8_t inner = 0, inner_tag = 0;
  if ((r = ReadHead(inner, inner_tag)) != CODEC_OK) return r;
  if (inner != Code(FieldType::Char)) {
    SetError("type mismatch, tag: %d, type: %d, %d", tag, Code(FieldType::SimpleList), inner);
    return CODEC_DECODE_ERROR;
  }
  int32_t size = 0;
  if ((r = ReadInt32(size, 0, true)) != CODEC_OK) return r;
  if (size < 0) {
    SetError("invalid size, tag: %d, type: %d, %d, size: %d", tag, Code(FieldType::SimpleList), 0,
             size);
    return CODEC_DECODE_ERROR;
  }
  // Bounds first: a length the buffer cannot hold must not size an allocation.
  const uint8_t* p = nullptr;
  if ((r = Take(static_cast<uint32_t>(size), &p)) != CODEC_OK) return r;
  return value.Assign(p, static_cast<uint32_t>(size));
}

// Finds a map or list field and reads its element count; `present` stays
// false when an optional field is absent.
int TaggedReader::ReadContainerHead(uint8_t tag, bool required, FieldType expected,
                                    const char* name, int32_t& count, bool& present) {
  // Set only after the type check, so that callers can tell an absent field from an empty
  // container, as both return CODEC_OK.
  present = false;
  uint8_t type = 0;
  int r = FindField(tag, required, type);
  if (r != CODEC_OK) return r == CODEC_ABSENT ? CODEC_OK : r;
  if (type != Code(expected)) {
    SetError("read '%s' type mismatch, tag: %d, get type: %d.", name, tag, type);
    return CODEC_DECODE_ERROR;
  }
  present = true;
  return ReadInt32(count, 0, true);
}

// Stores each key and value still encoded, head included, by skipping over it and copying the
// range it covered. The entry 06 01 61 16 01 62 gives the key 06 01 61 and the value 16 01 62.
// Pairs are added to what the array already holds, and those read before a failure stay in it.
int TaggedReader::ReadRawMap(PairArray& pairs, uint8_t tag, bool required) {
  int32_t count = 0;
  bool present = false;
  int r = ReadContainerHead(tag, required, FieldType::Map, "map", count, present);
  if (r != CODEC_OK || !present) return r;
  if (count < 0) {
    SetError("invalid map, tag: %d, size: %d", tag, count);
    return CODEC_DECODE_ERROR;
  }
  const uint8_t* base = buffer_.data();
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t key_start = position_;
    if ((r = SkipWholeField()) != CODEC_OK) return r;
    const uint64_t value_start = position_;
    if ((r = SkipWholeField()) != CODEC_OK) return r;
    // The skipped value may reach past the end; without this test Put would copy bytes from beyond
    // the buffer.
    if (position_ > buffer_.length()) return Overflow();
    r = pairs.Put(base + key_start, value_start - key_start, base + value_start,
                  position_ - value_start);
    if (r != CODEC_OK) return r;
  }
  return CODEC_OK;
}

// Unlike ReadRawMap, decodes each entry: a string with tag 0 and a byte array with tag 1, stored
// without their heads.
int TaggedReader::ReadBytesMap(PairArray& pairs, uint8_t tag, bool required) {
  int32_t count = 0;
  bool present = false;
  int r = ReadContainerHead(tag, required, FieldType::Map, "map", count, present);
  if (r != CODEC_OK || !present) return r;
  if (count < 0) {
    SetError("invalid map, tag: %d, size: %d", tag, count);
    return CODEC_DECODE_ERROR;
  }
  // Reused for all entries. Both reads are required, so a missing field fails instead of pairing
  // the previous entry's bytes with a new key; Put copies them.
  ByteString key, value;
  for (int32_t i = 0; i < count; ++i) {
    if ((r = ReadString(key, 0, true)) != CODEC_OK) return r;
    if ((r = ReadBytes(value, 1, true)) != CODEC_OK) return r;
    if ((r = pairs.Put(key.data(), key.length(), value.data(), value.length())) != CODEC_OK) {
      return r;
    }
  }
  return CODEC_OK;
}

// Elements are kept encoded, heads included, and may differ in type. The count sizes no
// allocation; the array grows with the elements really found.
int TaggedReader::ReadList(ItemArray& items, uint8_t tag, bool required) {
  int32_t count = 0;
  bool present = false;
  int r = ReadContainerHead(tag, required, FieldType::List, "vector", count, present);
  if (r != CODEC_OK || !present) return r;
  if (count < 0) {
    SetError("invalid size, tag: %d, type: %d, size: %d", tag, Code(FieldType::List), count);
    return CODEC_DECODE_ERROR;
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t start = position_;
    if ((r = SkipWholeField()) != CODEC_OK) return r;
    if (position_ > buffer_.length()) return Overflow();
    if ((r = items.Append(buffer_.data() + start, position_ - start)) != CODEC_OK) return r;
  }
  return CODEC_OK;
}

// Finds the end of the struct first and gives read_from a reader over a copy of the body only. It
// therefore cannot run into the fields that follow, and this reader already stands behind the
// struct however much of the body was read. An empty struct, 0A 0B, gives a body of length 0.
int TaggedReader::ReadStruct(TaggedStruct& object, uint8_t tag, bool required) {
  uint8_t type = 0;
  int r = FindField(tag, required, type);
  if (r != CODEC_OK) return r == CODEC_ABSENT ? CODEC_OK : r;
  if (type != Code(FieldType::StructBegin)) {
    SetError("read 'struct' type mismatch, tag: %d, get type: %d.", tag, type);
    return CODEC_DECODE_ERROR;
  }
  const uint64_t start = position_;
  if ((r = SkipToStructEnd()) != CODEC_OK) return r;
  TaggedReader inner;
  // The closing StructEnd is one byte (tag 0) and stays out.
  r = inner.SetBuffer(buffer_.data() + start, static_cast<int64_t>(position_ - 1 - start));
  if (r != CODEC_OK) return r;
  r = object.read_from(inner);
  if (r != CODEC_OK) {
    // The inner reader goes away on return, so its message is copied. Clearing the pending note
    // keeps an older one of this reader from replacing it.
    FormatInto(error_text_, "%s", inner.error_text());
    pending_ = Pending::None;
  }
  return r;
}

}  // namespace dovaze
