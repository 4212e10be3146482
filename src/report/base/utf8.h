#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dovaze {

// Strict UTF-8 as the client accepts it (two-byte sequences may also start
// with 0xC0 or 0xC1). Code points are counted by lead bytes.
bool IsValidUtf8(std::string_view text, size_t* code_points = nullptr);

class Utf8String {
 public:
  // Nothing, with "Invalid UTF-8 string\n" in error, unless the text is valid.
  static std::optional<Utf8String> From(std::string text, std::string* error = nullptr);
  const std::string& text() const { return text_; }
  size_t code_points() const { return code_points_; }

 private:
  Utf8String(std::string text, size_t code_points)
      : text_(std::move(text)), code_points_(code_points) {}
  std::string text_;
  size_t code_points_;
};

// The system's ANSI code page text to UTF-8; nothing when it cannot convert.
std::optional<std::string> AnsiToUtf8(std::string_view text);

// Valid UTF-8 unchanged; otherwise the ANSI conversion, or
// "Invalid UTF-8 String" when even that is not valid.
std::string NormalizeUtf8(const std::string& value);

}  // namespace dovaze
