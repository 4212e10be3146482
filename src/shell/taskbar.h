#pragma once
// Where the pinned taskbar buttons live and which program they must point at.
#include <cstdint>
#include <string_view>

namespace zh {

inline constexpr wchar_t kMainProgram[] = L"zurirideve.exe";
// Below the user's roaming application-data folder.
inline constexpr wchar_t kPinnedTaskbarSubpath[] =
    L"\\Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar";

// Every listed file is tried as a shortcut, whatever its extension;
// directories and the "." and ".." entries are not.
inline bool IsShortcutCandidate(std::wstring_view name, uint32_t attributes) {
  return name != L"." && name != L".." && !(attributes & 0x10);
}

}  // namespace zh
