/*
 * Encodes values as tagged fields appended to one growing buffer. WriteHead puts a field's type
 * and tag in front, integers follow big-endian through WriteBigEndian, and strings, byte lists,
 * maps and lists state a length or count before their contents. The integer writers hand a value
 * down to the next narrower one as long as it fits there. The first failing status is passed up to
 * the caller, and a nested structure is built in a scratch writer before it is copied in.
 */
#include "report/wire/codec/tagged_writer.h"

#include <cstdint>
#include <cstdio>

#include "report/wire/codec/item_array.h"
#include "report/wire/codec/tagged_struct.h"

namespace dovaze {

int TaggedWriter::WriteRaw(const void* bytes, size_t length) {
  return buffer_.Append(bytes, length);
}

int TaggedWriter::WriteHead(FieldType type, uint8_t tag) {
  const auto code = static_cast<uint8_t>(type);
  // Tags 0 to 14 share a byte with the type, the tag in the high four bits: tag 2 gives 0x20 |
  // code. The value 15 there marks that the tag follows in a second byte, so tag 15 itself already
  // takes two. The type code must fit the low four bits.
  if (tag < 15) {
    head_[0] = static_cast<uint8_t>(tag << 4 | code);
    return WriteRaw(head_, 1);
  }
  head_[0] = static_cast<uint8_t>(0xF0 | code);
  head_[1] = tag;
  return WriteRaw(head_, 2);
}

int TaggedWriter::WriteBigEndian(uint64_t value, int size) {
  uint8_t bytes[8];
  // Most significant byte first: with size 2, 0x0123 is shifted by 8, then by 0, and goes out as
  // 01 23. size must not exceed the 8 bytes of the array.
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
  return WriteRaw(bytes, static_cast<size_t>(size));
}

int TaggedWriter::WriteChar(int8_t value, uint8_t tag) {
  // Zero is a type of its own without a payload, so a zero of any integer width, and false, costs
  // only the head.
  if (value == 0) return WriteHead(FieldType::Zero, tag);
  if (int r = WriteHead(FieldType::Char, tag); r != CODEC_OK) return r;
  return WriteBigEndian(static_cast<uint8_t>(value), 1);
}

int TaggedWriter::WriteBool(bool value, uint8_t tag) { return WriteChar(value ? 1 : 0, tag); }

int TaggedWriter::WriteShort(int16_t value, uint8_t tag) {
  // 300 does not fit int8_t and stays here as the bytes 01 2C; -5 goes on to WriteChar.
  if (value >= INT8_MIN && value <= INT8_MAX) return WriteChar(static_cast<int8_t>(value), tag);
  if (int r = WriteHead(FieldType::Short, tag); r != CODEC_OK) return r;
  return WriteBigEndian(static_cast<uint16_t>(value), 2);
}

int TaggedWriter::WriteInt32(int32_t value, uint8_t tag) {
  if (value >= INT16_MIN && value <= INT16_MAX) return WriteShort(static_cast<int16_t>(value), tag);
  if (int r = WriteHead(FieldType::Int32, tag); r != CODEC_OK) return r;
  return WriteBigEndian(static_cast<uint32_t>(value), 4);
}

int TaggedWriter::WriteInt64(int64_t value, uint8_t tag) {
  // An int64_t 7 passes through WriteInt32 and WriteShort to WriteChar, so the type in the head
  // tells the size of the value, not the width the caller declared.
  if (value >= INT32_MIN && value <= INT32_MAX) return WriteInt32(static_cast<int32_t>(value), tag);
  if (int r = WriteHead(FieldType::Int64, tag); r != CODEC_OK) return r;
  return WriteBigEndian(static_cast<uint64_t>(value), 8);
}

int TaggedWriter::WriteString(const void* bytes, size_t length, uint8_t tag) {
  // Null is accepted together with length 0: an empty string is still a field, a head and a zero
  // length byte.
  if (!bytes && length) return CODEC_NO_MEMORY;
  if (length > UINT32_MAX) return CODEC_NO_MEMORY;  // no 4-byte length can say it
  int r;
  // 255 is the last length one byte can hold; 256 takes the four-byte form 00 00 01 00.
  if (length <= 255) {
    r = WriteHead(FieldType::String1, tag);
    if (r == CODEC_OK) r = WriteBigEndian(length, 1);
  } else {
    r = WriteHead(FieldType::String4, tag);
    if (r == CODEC_OK) r = WriteBigEndian(length, 4);
  }
  if (r != CODEC_OK) return r;
  return WriteRaw(bytes, length);
}

int TaggedWriter::WriteBytes(const void* bytes, size_t length, uint8_t tag) {
  if (!bytes && length) return CODEC_NO_MEMORY;
  if (length > INT32_MAX) return CODEC_NO_MEMORY;  // the length is a signed Int32
  int r = WriteHead(FieldType::SimpleList, tag);
  // The element type comes as a head with tag 0, then the length as an integer field of its own,
  // again with tag 0. A length of 5 therefore takes two bytes, and a length of 0 a Zero head
  // alone.
  if (r == CODEC_OK) r = WriteHead(FieldType::Char, 0);
  if (r == CODEC_OK) r = WriteInt32(static_cast<int32_t>(length), 0);
  if (r != CODEC_OK) return r;
  return WriteRaw(bytes, length);
}

int TaggedWriter::WriteStringMap(const PairArray& pairs, uint8_t tag) {
  return WriteMap(pairs, tag, false);
}

int TaggedWriter::WriteBytesMap(const PairArray& pairs, uint8_t tag) {
  return WriteMap(pairs, tag, true);
}

// Keys are always strings; the two map kinds differ only in their values.
int TaggedWriter::WriteMap(const PairArray& pairs, uint8_t tag, bool bytesValues) {
  if (pairs.size() > INT32_MAX) return CODEC_NO_MEMORY;
  int r = WriteHead(FieldType::Map, tag);
  if (r == CODEC_OK) r = WriteInt32(static_cast<int32_t>(pairs.size()), 0);
  // The count is already written, so an entry that fails leaves a map shorter than announced.
  for (size_t i = 0; r == CODEC_OK && i < pairs.size(); ++i) {
    std::string_view key = pairs.Key(i);
    std::string_view value = pairs.Value(i);
    r = WriteString(key.data(), key.size(), 0);
    if (r == CODEC_OK)
      r = bytesValues ? WriteBytes(value.data(), value.size(), 1)
                      : WriteString(value.data(), value.size(), 1);
  }
  return r;
}

int TaggedWriter::WriteList(const ItemArray& items, uint8_t tag) {
  if (items.count() > INT32_MAX) return CODEC_NO_MEMORY;
  int r = WriteHead(FieldType::List, tag);
  if (r == CODEC_OK) r = WriteInt32(static_cast<int32_t>(items.count()), 0);
  for (size_t i = 0; r == CODEC_OK && i < items.count(); ++i) {
    r = WriteRaw(items.Item(i), items.ItemLength(i));
  }
  return r;
}

int TaggedWriter::WriteStruct(const TaggedStruct& object, uint8_t tag) {
  // Encoding the structure on its own first means that a failing write_to puts nothing of it, not
  // even the begin head, into this buffer.
  TaggedWriter scratch;
  int r = object.write_to(scratch);
  if (r != CODEC_OK) {
    // scratch ends with this call, so its text is copied out.
    std::snprintf(error_text_, sizeof error_text_, "%s", scratch.error_text());
    return r;
  }
  r = WriteHead(FieldType::StructBegin, tag);
  if (r == CODEC_OK) r = WriteRaw(scratch.data(), scratch.length());
  // No length is written for a structure; this head is what closes it.
  if (r == CODEC_OK) r = WriteHead(FieldType::StructEnd, 0);
  return r;
}

}  // namespace dovaze
