#include "reporting/companion.h"

namespace zh {

std::wstring CompanionPath(std::wstring_view versionDir) {
  if (versionDir.empty()) return {};
  std::wstring path(versionDir);
  if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
  path += kCompanionFile;
  if (path.size() + 1 > kMaxPathUnits) return {};
  return path;
}

}  // namespace zh
