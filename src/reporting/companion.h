#pragma once
// The companion library of the installed client publishes the "sdk_id" text.
#include <optional>
#include <string>
#include <string_view>

namespace zh {

inline constexpr wchar_t kCompanionFile[] = L"rezurade.dll";
inline constexpr char kCompanionExport[] = "k1";
inline constexpr size_t kMaxPathUnits = 260;  // including the terminator

// <versionDir>\rezurade.dll; empty when the directory is empty or the path
// would not fit in kMaxPathUnits.
std::wstring CompanionPath(std::wstring_view versionDir);

// The string `k1` points at in the library at `path`; nullopt when the file
// is missing, does not load, lacks `k1` or `k1` is null (Windows build only).
std::optional<std::string> ReadCompanionText(const std::wstring& path);

}  // namespace zh
