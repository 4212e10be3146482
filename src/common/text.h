#pragma once

#include <string>
#include <string_view>

namespace zh {

// wchar_t holds UTF-16 code units on Windows; the native build uses the same
// rule (one unit per wchar_t) so the conversions behave identically in tests.
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

}  // namespace zh
