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

// Reads tagged fields from a copy of the given bytes. Fields are found by a
// forward-only search, so they must be read in increasing tag order; unknown
// fields on the way are skipped. An absent optional field leaves the
// destination unchanged and gives CODEC_OK; an absent required one gives
// CODEC_DECODE_ERROR with "require field not exist, tag: %d".
class TaggedReader {
 public:
  TaggedReader() { error_text_[0] = '\0'; }

  // Negative length or null bytes with a length: CODEC_NO_MEMORY.
  int SetBuffer(const void* bytes, int64_t length);
  int SetBuffer(std::string_view bytes) {
    return SetBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
  void rewind() { position_ = 0; }

  int ReadChar(int8_t& value, uint8_t tag, bool required);
  int ReadBool(bool& value, uint8_t tag, bool required);
  int ReadShort(int16_t& value, uint8_t tag, bool required);
  int ReadInt32(int32_t& value, uint8_t tag, bool required);
  int ReadInt64(int64_t& value, uint8_t tag, bool required);
  int ReadString(ByteString& value, uint8_t tag, bool required);
  int ReadBytes(ByteString& value, uint8_t tag, bool required);
  // Each pair as its encoded key field and encoded value field, heads kept.
  int ReadRawMap(PairArray& pairs, uint8_t tag, bool required);
  // Each pair decoded: string key (tag 0), byte-list value (tag 1).
  int ReadBytesMap(PairArray& pairs, uint8_t tag, bool required);
  // Each element as its encoded field, head kept.
  int ReadList(ItemArray& items, uint8_t tag, bool required);
  int ReadStruct(TaggedStruct& object, uint8_t tag, bool required);

  // The search and skip steps, exposed for the reads above and for tests.
  // SkipToTag: CODEC_OK when the field is present (position on its head),
  // CODEC_ABSENT when not, CODEC_DECODE_ERROR when a skip failed.
  int SkipToTag(uint8_t tag);
  int SkipField(FieldType type);
  int SkipToStructEnd();

  uint64_t position() const { return position_; }
  size_t length() const { return buffer_.length(); }
  const char* error_text() const;

 private:
  int ReadContainerHead(uint8_t tag, bool required, FieldType expected, const char* name,
                        int32_t& count, bool& present);
  int PeekHead(uint8_t& type, uint8_t& tag, size_t& head_size);
  int ReadHead(uint8_t& type, uint8_t& tag);
  int FindField(uint8_t tag, bool required, uint8_t& type);
  int ReadInteger(int64_t& value, uint8_t tag, bool required, FieldType widest, const char* name);
  int Take(size_t size, const uint8_t** bytes);
  int SkipWholeField();
  int Overflow();
  void SetError(const char* format, ...);

  // The two messages of an absent field are formatted only when asked for:
  // optional fields are absent all the time and nobody reads the text.
  enum class Pending : uint8_t { None, NotFound, Overflow };

  ByteString buffer_;
  uint64_t position_ = 0;  // may pass the end after a skip; the next read fails
  mutable char error_text_[kErrorTextSize];
  mutable Pending pending_ = Pending::None;
  unsigned pending_value_ = 0;
  uint8_t head_[2] = {0, 0};
  int depth_ = 0;  // nesting of skipped containers
};

}  // namespace dovaze
