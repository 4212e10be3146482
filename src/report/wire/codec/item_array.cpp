/*
 * Packs items end to end in one ByteString and records where each one ends, so an item's length is
 * the difference of two neighbouring offsets. PairArray runs two such arrays, where index i in
 * both makes one pair. Pointers and views handed out go into the shared buffer, and a later append
 * may move it.
 */
#include "report/wire/codec/item_array.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "report/wire/codec/codec_status.h"

namespace dovaze {

ItemArray::~ItemArray() { std::free(offsets_); }

ItemArray::ItemArray(ItemArray&& other) noexcept
    : type_label_(other.type_label_),
      count_(std::exchange(other.count_, 0)),
      offsets_(std::exchange(other.offsets_, nullptr)),
      offsets_capacity_(std::exchange(other.offsets_capacity_, 0)),
      data_(std::move(other.data_)) {}

ItemArray& ItemArray::operator=(ItemArray&& other) noexcept {
  if (this != &other) {
    std::free(offsets_);
    type_label_ = other.type_label_;
    count_ = std::exchange(other.count_, 0);
    offsets_ = std::exchange(other.offsets_, nullptr);
    offsets_capacity_ = std::exchange(other.offsets_capacity_, 0);
    data_ = std::move(other.data_);
  }
  return *this;
}

int ItemArray::Append(const void* bytes, size_t length) {
  if (!bytes && length) return CODEC_NO_MEMORY;
  // Item count_ needs entries count_ and count_ + 1, hence the 2: with 8 slots the eighth item
  // (count_ 7) doubles the table to 16.
  if (count_ + 2 > offsets_capacity_) {
    size_t target = offsets_capacity_ ? offsets_capacity_ * 2 : 8;
    if (target > SIZE_MAX / sizeof(size_t)) return CODEC_NO_MEMORY;
    auto* grown = static_cast<size_t*>(std::realloc(offsets_, target * sizeof(size_t)));
    if (!grown) return CODEC_NO_MEMORY;
    if (!offsets_) grown[0] = 0;
    offsets_ = grown;
    offsets_capacity_ = target;
  }
  // count_ moves last, so a failed copy leaves the items as they were, with at most a larger
  // table.
  if (int r = data_.Append(bytes, length); r != CODEC_OK) return r;
  offsets_[count_ + 1] = data_.length();
  ++count_;
  return CODEC_OK;
}

const uint8_t* ItemArray::Item(size_t i) const {
  if (i >= count_) return nullptr;
  return data_.data() + offsets_[i];
}

size_t ItemArray::ItemLength(size_t i) const {
  if (i >= count_) return 0;
  return offsets_[i + 1] - offsets_[i];
}

std::string_view ItemArray::ItemView(size_t i) const {
  if (i >= count_) return {};
  return {reinterpret_cast<const char*>(Item(i)), ItemLength(i)};
}

// An empty item can be copied to a null out with capacity 0. An index out of range leaves *length
// unwritten.
int ItemArray::CopyItem(size_t i, void* out, size_t capacity, size_t* length) const {
  if (i >= count_) return CODEC_NOT_FOUND;
  size_t n = ItemLength(i);
  if (n > capacity || (!out && n)) {
    if (length) *length = 0;
    return CODEC_BUFFER_SMALL;
  }
  if (n) std::memcpy(out, Item(i), n);
  if (length) *length = n;
  return CODEC_OK;
}

void ItemArray::RemoveLast() {
  if (count_ == 0) return;
  --count_;
  // The removed item's start is the new data length; this only shrinks, so the result needs no
  // check.
  data_.Resize(offsets_[count_]);
}

// The offset table stays allocated with its leading 0, ready for the next Append.
void ItemArray::Clear() {
  count_ = 0;
  data_.Clear();
}

int PairArray::Put(const void* key, size_t key_length, const void* value, size_t value_length) {
  if ((!key && key_length) || (!value && value_length)) return CODEC_NO_MEMORY;
  if (int r = keys_.Append(key, key_length); r != CODEC_OK) return r;
  if (int r = values_.Append(value, value_length); r != CODEC_OK) {
    keys_.RemoveLast();  // keep the two arrays in step
    return r;
  }
  return CODEC_OK;
}

// Scans in insertion order, so the cost grows with the number of pairs. The view points into
// values_ and should not be kept across a Put or Clear.
int PairArray::Find(const void* key, size_t key_length, std::string_view* value) const {
  if (!key && key_length) return CODEC_NO_MEMORY;
  std::string_view wanted(static_cast<const char*>(key), key_length);
  for (size_t i = 0; i < keys_.count(); ++i) {
    if (keys_.ItemView(i) == wanted) {
      if (value) *value = values_.ItemView(i);
      return CODEC_OK;
    }
  }
  return CODEC_NOT_FOUND;
}

void PairArray::Clear() {
  keys_.Clear();
  values_.Clear();
}

}  // namespace dovaze
