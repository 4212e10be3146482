#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report/wire/codec/byte_string.h"
#include "report/wire/codec/codec_status.h"

namespace dovaze {

class ItemArray;
class PairArray;
class TaggedStruct;

// Appends tagged fields to its buffer. Integers take the smallest encoding
// that holds the value. On failure the bytes written so far stay; callers
// discard the writer.
class TaggedWriter {
 public:
  TaggedWriter() { error_text_[0] = '\0'; }

  int WriteChar(int8_t value, uint8_t tag);
  int WriteBool(bool value, uint8_t tag);
  int WriteShort(int16_t value, uint8_t tag);
  int WriteInt32(int32_t value, uint8_t tag);
  int WriteInt64(int64_t value, uint8_t tag);
  int WriteString(const void* bytes, size_t length, uint8_t tag);
  int WriteString(std::string_view text, uint8_t tag) {
    return WriteString(text.data(), text.size(), tag);
  }
  int WriteString(const ByteString& text, uint8_t tag) {
    return WriteString(text.data(), text.length(), tag);
  }
  int WriteBytes(const void* bytes, size_t length, uint8_t tag);
  int WriteBytes(const ByteString& bytes, uint8_t tag) {
    return WriteBytes(bytes.data(), bytes.length(), tag);
  }
  // Keys as strings with tag 0, values as strings with tag 1.
  int WriteStringMap(const PairArray& pairs, uint8_t tag);
  // Keys as strings with tag 0, values as byte lists with tag 1.
  int WriteBytesMap(const PairArray& pairs, uint8_t tag);
  // Items must already be encoded fields with tag 0; copied unchanged.
  int WriteList(const ItemArray& items, uint8_t tag);
  int WriteStruct(const TaggedStruct& object, uint8_t tag);

  void reset() { buffer_.Clear(); }
  const uint8_t* data() const { return buffer_.data(); }
  size_t length() const { return buffer_.length(); }
  std::string_view view() const { return buffer_.view(); }
  const ByteString& buffer() const { return buffer_; }
  const char* error_text() const { return error_text_; }

 private:
  int WriteMap(const PairArray& pairs, uint8_t tag, bool bytesValues);
  int WriteHead(FieldType type, uint8_t tag);
  int WriteRaw(const void* bytes, size_t length);
  int WriteBigEndian(uint64_t value, int size);

  ByteString buffer_;
  char error_text_[kErrorTextSize];
  uint8_t head_[2] = {0, 0};
};

}  // namespace dovaze
