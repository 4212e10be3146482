#pragma once
// Decisions of the restart-time removal: whether others can re-point a path
// before the restart carries it out, and the names of the folder the
// plug-in moves such objects into first. Kept apart from the system calls so
// they can be checked on every platform.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zh {

namespace access {
inline constexpr uint32_t kDeleteChild = 0x40;
inline constexpr uint32_t kDelete = 0x10000;
inline constexpr uint32_t kReadControl = 0x20000;
inline constexpr uint32_t kWriteDac = 0x40000;
inline constexpr uint32_t kWriteOwner = 0x80000;
inline constexpr uint32_t kFileAll = 0x1F01FF;
// What is known of a component whose rights could not be read.
inline constexpr uint32_t kUnknown = 0xFFFFFFFF;
}  // namespace access

// An absolute path cut at its volume root: the root ("C:\", "\\server\share\")
// and each longer prefix down to the path itself ("C:\a", "C:\a\b").
// Nothing for a relative path or a bare root.
struct PathSteps {
  std::wstring root;
  std::vector<std::wstring> below;
};
std::optional<PathSteps> SplitAtRoot(std::wstring_view path);

// rights[0] are what others may do to the root, rights[i] to below[i-1].
// The path can be re-pointed when someone else may delete or rename one of
// its components, delete it from its parent, or rewrite the security of
// either.
bool OthersCanRepoint(const std::vector<uint32_t>& rights);

// One access-control entry, as far as the rights of a set of accounts go.
struct AceFacts {
  bool allow = true;
  bool inheritOnly = false;
  uint32_t mask = 0;
  std::wstring sid;  // "S-1-1-0"
};
struct SecurityFacts {
  bool hasDacl = true;  // false: a null DACL, which grants everyone everything
  std::vector<AceFacts> dacl;
  std::wstring owner;
};
// The rights the entries give to any of the accounts, the way an access
// check asks for the most it may have: in order, a right once denied stays
// denied, once granted stays granted. The owner may always read and rewrite
// the security, unless an OWNER RIGHTS entry says otherwise.
uint32_t RightsOf(const SecurityFacts& facts, const std::vector<std::wstring>& sids);

// Everyone, Authenticated Users, Users: who counts as "others" when the
// signed-in user is not known or is an administrator already.
const std::vector<std::wstring>& OrdinaryGroups();

// "ZaraziPending." and the value in 16 hex digits.
std::wstring PendingFolderName(uint64_t random);
// The name a moved member takes in that folder: "<index>.<name>", or the
// index alone where that would be longer than a name may be.
std::wstring PendingMemberName(uint32_t index, std::wstring_view name);

// A final path as the system reports it ("\\?\C:\a", "\\?\UNC\srv\share\a")
// in the spelling of an ordinary full path ("C:\a", "\\srv\share\a").
std::wstring PlainFinalPath(std::wstring_view finalPath);

}  // namespace zh
