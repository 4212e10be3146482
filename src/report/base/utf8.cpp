/*
 * One validator serves both users: Utf8String can only be made from text that passed it, and
 * NormalizeUtf8 uses it before and after trying the ANSI conversion.
 */
#include "report/base/utf8.h"

#include <cstdint>

namespace dovaze {

bool IsValidUtf8(std::string_view text, size_t* code_points) {
  size_t count = 0;
  size_t i = 0;
  while (i < text.size()) {
    auto lead = uint8_t(text[i]);
    size_t len;
    uint8_t low = 0x80, high = 0xBF;  // bounds of the second byte
    if (lead < 0x80) {
      len = 1;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
      len = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      len = 3;
      // E0 80 80 would be an overlong form; ED A0 80 would be a surrogate.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      len = 4;
      // Below F0 90 the form is overlong; above F4 8F it passes U+10FFFF.
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // Checked before the following bytes are read; i is below the size, so the subtraction cannot
    // wrap.
    if (text.size() - i < len) return false;
    for (size_t k = 1; k < len; ++k) {
      auto b = uint8_t(text[i + k]);
      uint8_t lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
      if (b < lo || b > hi) return false;
    }
    i += len;
    ++count;
  }
  if (code_points) *code_points = count;
  return true;
}

std::optional<Utf8String> Utf8String::From(std::string text, std::string* error) {
  size_t count = 0;
  if (!IsValidUtf8(text, &count)) {
    if (error) *error = "Invalid UTF-8 string\n";
    return std::nullopt;
  }
  return Utf8String(std::move(text), count);
}

std::string NormalizeUtf8(const std::string& value) {
  if (value.empty() || IsValidUtf8(value)) return value;
  std::optional<std::string> converted = AnsiToUtf8(value);
  // Checked again, so callers get valid UTF-8 on every path.
  if (converted && IsValidUtf8(*converted)) return *converted;
  return "Invalid UTF-8 String";
}

}  // namespace dovaze
