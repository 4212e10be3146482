/*
 * Keeps content in one malloc'd block with room for a closing NUL, and hands out a static zero
 * byte while there is no block. Appends that do not fit go through Grow, which picks the size, and
 * Reserve, which reallocates. length_ stays below capacity_, and a null data_ goes with length_ 0
 * and capacity_ 1, so a move has to reset all three fields together.
 */
#include "report/wire/codec/byte_string.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "report/wire/codec/codec_status.h"

namespace dovaze {

namespace {
const uint8_t kEmpty[1] = {0};
}

ByteString::~ByteString() { std::free(data_); }

ByteString::ByteString(ByteString&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 1)) {}

ByteString& ByteString::operator=(ByteString&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0);
    capacity_ = std::exchange(other.capacity_, 1);
  }
  return *this;
}

const uint8_t* ByteString::data() const { return data_ ? data_ : kEmpty; }

uint8_t* ByteString::mutable_data() { return data_; }

int ByteString::Reserve(size_t capacity) {
  if (capacity <= capacity_ && data_) return CODEC_OK;
  // Matters while data_ is null: a request for 0 becomes 1, so realloc is not asked for an empty
  // block.
  if (capacity < capacity_) capacity = capacity_;
  auto* grown = static_cast<uint8_t*>(std::realloc(data_, capacity));
  // On failure realloc leaves the old block alone, so data_ must stay as it is: still valid and
  // still owned.
  if (!grown) return CODEC_NO_MEMORY;
  if (!data_) grown[0] = 0;
  data_ = grown;
  capacity_ = capacity;
  return CODEC_OK;
}

// About twice the new length, so a run of appends stays linear.
int ByteString::Grow(size_t needed) {
  if (needed < length_) return CODEC_NO_MEMORY;  // size_t wrapped
  if (needed + 1 <= capacity_ && data_) return CODEC_OK;
  // Five bytes into a fresh string ask for 11; five more then fit in place, and the eleventh byte
  // asks for 23.
  size_t target = needed * 2 + 1;
  if (target < needed) target = needed + 1;
  if (target <= needed) return CODEC_NO_MEMORY;
  return Reserve(target);
}

int ByteString::Assign(const void* bytes, size_t length) {
  if (!bytes && length) return CODEC_NO_MEMORY;
  length_ = 0;
  return Append(bytes, length);
}

int ByteString::Append(const void* bytes, size_t length) {
  if (!bytes && length) return CODEC_NO_MEMORY;
  if (length == 0) return CODEC_OK;
  // Most appends are short and fit: no growth, so no overlap to care about.
  if (data_ && length < capacity_ - length_) {
    std::memmove(data_ + length_, bytes, length);
    length_ += length;
    data_[length_] = 0;
    return CODEC_OK;
  }
  // Bytes from inside this buffer must survive the move that growing may do.
  const auto* src = static_cast<const uint8_t*>(bytes);
  const bool inside = data_ && src >= data_ && src < data_ + capacity_;
  const size_t offset = inside ? static_cast<size_t>(src - data_) : 0;
  if (int r = Grow(length_ + length); r != CODEC_OK) return r;
  if (inside) src = data_ + offset;
  std::memmove(data_ + length_, src, length);
  length_ += length;
  data_[length_] = 0;
  return CODEC_OK;
}

int ByteString::AppendByte(uint8_t byte) { return Append(&byte, 1); }

// Shrinking keeps the block and allocates nothing, so it cannot fail.
int ByteString::Resize(size_t length) {
  if (length > length_) {
    if (int r = Grow(length); r != CODEC_OK) return r;
    std::memset(data_ + length_, 0, length - length_);
  }
  length_ = length;
  if (data_) data_[length_] = 0;
  return CODEC_OK;
}

void ByteString::Clear() {
  length_ = 0;
  if (data_) data_[0] = 0;
}

}  // namespace dovaze
