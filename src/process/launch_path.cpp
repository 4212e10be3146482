/*
 * Turns the final name the system reports for an open file into a plain path, and cuts a plain
 * path down to its folder. Both work on text alone and never touch the disk. Anything they do not
 * recognise gives an empty string, so callers must test for that.
 */
#include "process/launch_path.h"

namespace zh {

namespace {

constexpr std::wstring_view kLocalPrefix = L"\\\\?\\";
constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

}  // namespace

std::wstring PlainFinalPath(std::wstring_view finalName) {
  // Tested before the local prefix, which this one also starts with: a share would otherwise reach
  // the drive letter test and be refused.
  if (finalName.substr(0, kUncPrefix.size()) == kUncPrefix) {
    std::wstring_view rest = finalName.substr(kUncPrefix.size());
    // Server and share, each named, before anything else.
    const size_t server = rest.find(L'\\');
    if (server == 0 || server == std::wstring_view::npos || server + 1 >= rest.size() ||
        rest[server + 1] == L'\\')
      return {};
    return L"\\\\" + std::wstring(rest);
  }
  if (finalName.substr(0, kLocalPrefix.size()) != kLocalPrefix) return {};
  std::wstring_view rest = finalName.substr(kLocalPrefix.size());
  if (rest.size() < 3 || !IsDriveLetter(rest[0]) || rest[1] != L':' || rest[2] != L'\\') return {};
  return std::wstring(rest);
}

std::wstring FolderOfPath(std::wstring_view path) {
  const size_t last = path.find_last_of(L'\\');
  // A path ending in its separator, such as "C:\", names no file and so has no folder part.
  if (last == std::wstring_view::npos || last + 1 == path.size()) return {};
  // A file at the root of a drive keeps the root's separator.
  if (last == 2 && path.size() > 2 && path[1] == L':') return std::wstring(path.substr(0, 3));
  if (last == 0) return {};
  return std::wstring(path.substr(0, last));
}

}  // namespace zh
