#pragma once
// The per-user registration of a file extension for the client's program id.
#include <iterator>
#include <string>
#include <string_view>

namespace zh::assoc {

inline constexpr wchar_t kTypeText[] = L"zarazi launcher file type";
inline constexpr wchar_t kProgId[] = L"zarazi";
inline constexpr wchar_t kProgidsSubkey[] = L"OpenWithProgids";

// "SOFTWARE\Classes\" + extension, the extension taken exactly as given.
std::wstring ClassKeyPath(std::wstring_view extension);

// Bytes of the default value: the type text with its terminating NUL, in UTF-16.
inline constexpr unsigned kTypeTextBytes = sizeof(char16_t) * (std::size(kTypeText));

}  // namespace zh::assoc
