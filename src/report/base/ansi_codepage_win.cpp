/*
 * Goes through UTF-16, as Windows has no direct conversion between the two code pages; each step
 * asks for the length first, then fills a buffer of that size.
 */
#include <windows.h>

#include <string>

#include "report/base/utf8.h"

namespace dovaze {

std::optional<std::string> AnsiToUtf8(std::string_view text) {
  // The Windows call reports a zero length as an error.
  if (text.empty()) return std::string();
  int wide_len = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  if (wide_len <= 0) return std::nullopt;
  std::wstring wide(size_t(wide_len), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(), wide_len);
  int len = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_len, nullptr, 0, nullptr, nullptr);
  if (len <= 0) return std::nullopt;
  std::string out(size_t(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_len, out.data(), len, nullptr, nullptr);
  return out;
}

}  // namespace dovaze
