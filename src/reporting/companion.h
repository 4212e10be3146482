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

// What is known of the library before it may be loaded into the elevated
// installer, where its code runs with the installer's rights.
struct CompanionFacts {
  // The loader can be kept to the library's own folder and the system folder
  // when it looks for the library's dependencies (never the current folder
  // or PATH).
  bool safeSearch = false;
  // The signed-in user can change the library or its folder (put files into
  // it, change its rules or owner, delete or rename it); nullopt when that
  // cannot be told.
  std::optional<bool> changeableByUser;
  bool signedByPublisher = false;
};

enum class CompanionUse {
  kLoadBesideAndSystem,  // dependencies from its own folder and the system folder
  kLoadSystemOnly,       // signed, in a folder the user can fill: system folder only
  kSkipNoSafeSearch,
  kSkipChangeable,
  kSkipUnknownRights,
};

// The library is loaded only when the user cannot have changed it or when it
// carries the publisher's signature; a signed library whose folder the user
// can fill gets none of its dependencies from that folder.
CompanionUse DecideCompanionUse(const CompanionFacts& facts);

// Plain words for the installer log on why the library was not loaded;
// nullptr for the two loads.
const char* CompanionSkipReason(CompanionUse use);

// The string `k1` points at in the library at `path`; nullopt when the file
// is missing, is not loaded (see DecideCompanionUse), does not load, lacks
// `k1` or `k1` is null (Windows build only).
std::optional<std::string> ReadCompanionText(const std::wstring& path);

}  // namespace zh
