#pragma once

#include <cstdint>

namespace dovaze {

// Every codec operation returns one of these; 0 is success, negatives fail.
inline constexpr int CODEC_OK = 0;
inline constexpr int CODEC_NOT_FOUND = -1;
inline constexpr int CODEC_BUFFER_SMALL = -2;
inline constexpr int CODEC_DECODE_ERROR = -3;
inline constexpr int CODEC_NO_MEMORY = -5;
// Only between reader steps: an optional field is not there.
inline constexpr int CODEC_ABSENT = -6;

// Type codes in the low nibble of a field head.
enum class FieldType : uint8_t {
  Char = 0,
  Short = 1,
  Int32 = 2,
  Int64 = 3,
  Fixed4 = 4,
  Fixed8 = 5,
  String1 = 6,
  String4 = 7,
  Map = 8,
  List = 9,
  StructBegin = 10,
  StructEnd = 11,
  Zero = 12,
  SimpleList = 13,
};

// Longest String4 a reader accepts (100 MiB).
inline constexpr uint32_t kMaxString4Length = 104857600;

// Room for an error message, NUL included.
inline constexpr int kErrorTextSize = 32;

}  // namespace dovaze
