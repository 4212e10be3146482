#pragma once
// Decisions of the safe removal of a directory tree, kept apart from the file
// system calls so they can be checked on every platform.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zh {

inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrReparsePoint = 0x400;

enum class MemberAction {
  kIgnore,    // "." and ".."
  kExcluded,  // named in the exclusion list: left in place
  kDeleteFile,
  kDescend,   // a real directory: emptied, then removed
  kKeepLink,  // a junction or directory link: its target lies outside the tree
};

// Exact, case-sensitive match of the member's name.
bool IsExcluded(std::wstring_view name, const std::vector<std::wstring>& exclusions);

MemberAction ClassifyMember(std::wstring_view name, uint32_t attributes,
                            const std::vector<std::wstring>& exclusions);

// A failed file deletion that a restart can finish: the file is in use.
bool FileDeleteNeedsRestart(uint32_t error);
enum class DirectoryFailure {
  kGone,     // already absent: counts as removed
  kRestart,  // in use or not empty: a restart can finish it
  kFailed,   // anything else is a real failure
};
DirectoryFailure ClassifyDirectoryFailure(uint32_t error);

// A bare drive letter with its colon is refused; a drive root passes.
bool RemovalPathLongEnough(std::wstring_view path);

}  // namespace zh
