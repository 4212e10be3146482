#include "files/removal.h"

#include <algorithm>

namespace zh {

bool IsExcluded(std::wstring_view name, const std::vector<std::wstring>& exclusions) {
  return std::any_of(exclusions.begin(), exclusions.end(),
                     [&](const std::wstring& e) { return e == name; });
}

MemberAction ClassifyMember(std::wstring_view name, uint32_t attributes,
                            const std::vector<std::wstring>& exclusions) {
  if (name == L"." || name == L"..") return MemberAction::kIgnore;
  if (IsExcluded(name, exclusions)) return MemberAction::kExcluded;
  if (!(attributes & kAttrDirectory)) return MemberAction::kDeleteFile;
  // Descending into a junction or directory link would empty a folder that
  // is not part of the tree; Wine also removes an empty link target when
  // the link itself is removed, so the link is left alone.
  if (attributes & kAttrReparsePoint) return MemberAction::kKeepLink;
  return MemberAction::kDescend;
}

bool FileDeleteNeedsRestart(uint32_t error) { return error == 32 || error == 33; }

DirectoryFailure ClassifyDirectoryFailure(uint32_t error) {
  if (error == 32 || error == 145) return DirectoryFailure::kRestart;
  if (error == 2 || error == 3) return DirectoryFailure::kGone;
  return DirectoryFailure::kFailed;
}

bool RemovalPathLongEnough(std::wstring_view path) { return path.size() >= 3; }

}  // namespace zh
