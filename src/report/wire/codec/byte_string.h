#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dovaze {

// A growable byte buffer that always keeps a NUL after its content, so the
// content doubles as C text. Allocation failures come back as CODEC_NO_MEMORY
// rather than exceptions: the wire layer never throws.
class ByteString {
 public:
  ByteString() = default;
  ~ByteString();
  ByteString(ByteString&& other) noexcept;
  ByteString& operator=(ByteString&& other) noexcept;
  ByteString(const ByteString&) = delete;
  ByteString& operator=(const ByteString&) = delete;

  int Assign(const void* bytes, size_t length);
  int Assign(std::string_view text) { return Assign(text.data(), text.size()); }
  int Append(const void* bytes, size_t length);
  int Append(std::string_view text) { return Append(text.data(), text.size()); }
  int AppendByte(uint8_t byte);
  // Makes room for at least `capacity` bytes in total (NUL included).
  int Reserve(size_t capacity);
  // Sets the length; new bytes are zero. Gives callers room to write into.
  int Resize(size_t length);
  void Clear();

  size_t length() const { return length_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return length_ == 0; }
  const uint8_t* data() const;
  uint8_t* mutable_data();  // valid for length() bytes; null while never grown
  std::string_view view() const { return {reinterpret_cast<const char*>(data()), length_}; }

 private:
  int Grow(size_t needed);

  uint8_t* data_ = nullptr;  // null: empty with the one implicit NUL byte
  size_t length_ = 0;
  size_t capacity_ = 1;
};

}  // namespace dovaze
