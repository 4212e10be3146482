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
  kDescend,  // a real directory: emptied, then removed
  kUnlink,   // a junction or symbolic link: the link alone goes, never its target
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

// What a handle opened on a listed member (without following links) says
// about it, against what the listing said. Another object of the same kind
// that has taken the name since the listing is still inside the tree: only
// a link, or a path that leads elsewhere, must be kept from.
struct OpenedMember {
  bool directory = false;
  bool reparsePoint = false;
  bool samePath = false;  // the handle's final path is the member's own path
};
enum class OpenedVerdict {
  kAsListed,    // the very object listed: act on it through this handle
  kLinkItself,  // the handle holds the link, not its target: unlink it
  kElsewhere,   // the open went through a link to another object: leave it
  kChanged,     // a file where a directory was listed, or the reverse: leave it
};
OpenedVerdict JudgeOpened(bool listedDirectory, const OpenedMember& opened);

// Whether a member listed as a file or a link is deleted through the handle
// opened on it. Only the object that was listed goes: a link that is found a
// plain object by now was swapped in between, and is left.
enum class Deletion { kDelete, kLeaveOutside, kLeaveChanged };
Deletion DecideDeletion(bool listedLink, OpenedVerdict verdict);

// One spelling of the folder a path names: "/" read as "\", the long-path
// prefixes dropped, "." and ".." resolved, repeated and trailing separators
// and the trailing dots and blanks the system ignores dropped, upper-cased by
// the file-name rule. A drive root keeps its separator ("C:\"); a share root
// is "\\server\share". A relative path keeps no root.
std::wstring CanonicalFolder(std::wstring_view path);

// A drive or share root however spelled ("C:", "c:/", "\\?\C:\",
// "\\server\share\", "C:\App\..", "\\?\Volume{...}\"). A drive's
// administrative share ("\\host\c$") counts as that drive.
bool IsVolumeRoot(std::wstring_view path);

// Where a removal's walk by handle starts, as the system opens it (a drive
// root, a share, a volume by name, a device), and the names below it in
// order. An empty root: the path has none (relative), nothing is walked.
struct WalkPlan {
  std::wstring root;
  std::vector<std::wstring> parts;
};
WalkPlan PlanWalk(std::wstring_view path);

enum class RemovalRefusal { kNone, kVolumeRoot, kProtectedFolder };
// A volume or share root, one of the protected folders, or a folder that holds
// one of them, however it is spelled, is never removed.
RemovalRefusal RefuseRemoval(std::wstring_view path,
                             const std::vector<std::wstring>& protectedFolders);

}  // namespace zh
