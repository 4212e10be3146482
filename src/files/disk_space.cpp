#include "files/disk_space.h"

#include "files/removal.h"
#include "installer/installer_context.h"

namespace zh {
namespace {

constexpr size_t kMaxNameLength = 255;

}  // namespace

std::vector<std::wstring> FolderAndAncestors(std::wstring_view path) {
  std::vector<std::wstring> out;
  if (path.empty()) return out;
  out.emplace_back(path);
  // A name longer than any file system allows can never be created: there is
  // no volume to answer for it.
  size_t run = 0;
  for (wchar_t ch : path) {
    run = (ch == L'\\' || ch == L'/') ? 0 : run + 1;
    if (run > kMaxNameLength) return out;
  }
  std::wstring current(path);
  while (!IsVolumeRoot(current)) {
    std::wstring parent = ParentDirectory(current);
    if (parent.empty() || parent == current) break;
    if (IsVolumeRoot(parent)) {
      if (parent.back() != L'\\' && parent.back() != L'/') parent += L'\\';
      if (parent != out.back()) out.push_back(parent);
      break;
    }
    out.push_back(parent);
    current = std::move(parent);
  }
  return out;
}

}  // namespace zh
