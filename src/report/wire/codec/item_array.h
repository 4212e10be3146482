#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report/wire/codec/byte_string.h"

namespace dovaze {

// Ordered variable-length byte items in one data buffer with an offset table:
// item i spans offset[i] .. offset[i+1]. The type label is informative only.
class ItemArray {
 public:
  explicit ItemArray(const char* type_label) : type_label_(type_label) {}
  ~ItemArray();
  ItemArray(ItemArray&& other) noexcept;
  ItemArray& operator=(ItemArray&& other) noexcept;
  ItemArray(const ItemArray&) = delete;
  ItemArray& operator=(const ItemArray&) = delete;

  int Append(const void* bytes, size_t length);
  int Append(std::string_view bytes) { return Append(bytes.data(), bytes.size()); }
  // Null for an index out of range.
  const uint8_t* Item(size_t i) const;
  // 0 for an index out of range.
  size_t ItemLength(size_t i) const;
  std::string_view ItemView(size_t i) const;
  // CODEC_NOT_FOUND out of range; CODEC_BUFFER_SMALL (and *length = 0) when
  // the item does not fit `capacity`.
  int CopyItem(size_t i, void* out, size_t capacity, size_t* length) const;
  // Drops the last item, if any.
  void RemoveLast();
  void Clear();

  size_t count() const { return count_; }
  const char* type_label() const { return type_label_; }

 private:
  const char* type_label_;
  size_t count_ = 0;
  size_t* offsets_ = nullptr;  // count_ + 1 entries once anything was added
  size_t offsets_capacity_ = 0;
  ByteString data_;
};

// The codec's map: keys and values in step, insertion order, duplicates kept.
class PairArray {
 public:
  PairArray(const char* key_label, const char* value_label)
      : keys_(key_label), values_(value_label) {}

  int Put(const void* key, size_t key_length, const void* value, size_t value_length);
  int Put(std::string_view key, std::string_view value) {
    return Put(key.data(), key.size(), value.data(), value.size());
  }
  // Value of the first pair with exactly these key bytes, or CODEC_NOT_FOUND.
  int Find(const void* key, size_t key_length, std::string_view* value) const;
  int Find(std::string_view key, std::string_view* value) const {
    return Find(key.data(), key.size(), value);
  }
  void Clear();

  size_t size() const { return keys_.count(); }
  std::string_view Key(size_t i) const { return keys_.ItemView(i); }
  std::string_view Value(size_t i) const { return values_.ItemView(i); }
  const ItemArray& keys() const { return keys_; }
  const ItemArray& values() const { return values_; }

 private:
  ItemArray keys_;
  ItemArray values_;
};

}  // namespace dovaze
