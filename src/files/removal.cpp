#include "files/removal.h"

#include <algorithm>

#include "files/name_fold.h"

namespace zh {

bool IsExcluded(std::wstring_view name, const std::vector<std::wstring>& exclusions) {
  return std::any_of(exclusions.begin(), exclusions.end(),
                     [&](const std::wstring& e) { return e == name; });
}

MemberAction ClassifyMember(std::wstring_view name, uint32_t attributes,
                            const std::vector<std::wstring>& exclusions) {
  if (name == L"." || name == L"..") return MemberAction::kIgnore;
  if (IsExcluded(name, exclusions)) return MemberAction::kExcluded;
  // Descending into a junction or directory link would empty a folder that
  // is not part of the tree: only the link itself is removed.
  if (attributes & kAttrReparsePoint) return MemberAction::kUnlink;
  if (!(attributes & kAttrDirectory)) return MemberAction::kDeleteFile;
  return MemberAction::kDescend;
}

bool FileDeleteNeedsRestart(uint32_t error) { return error == 32 || error == 33; }

DirectoryFailure ClassifyDirectoryFailure(uint32_t error) {
  if (error == 32 || error == 145) return DirectoryFailure::kRestart;
  if (error == 2 || error == 3) return DirectoryFailure::kGone;
  return DirectoryFailure::kFailed;
}

bool RemovalPathLongEnough(std::wstring_view path) { return path.size() >= 3; }

OpenedVerdict JudgeOpened(bool listedDirectory, const OpenedMember& opened) {
  // Checked first: where links are followed on open whatever was asked, the
  // handle names the target, and nothing done through it may be trusted.
  if (!opened.samePath) return OpenedVerdict::kElsewhere;
  if (opened.reparsePoint) return OpenedVerdict::kLinkItself;
  if (opened.directory != listedDirectory) return OpenedVerdict::kChanged;
  return OpenedVerdict::kAsListed;
}

Deletion DecideDeletion(bool listedLink, OpenedVerdict verdict) {
  if (verdict == OpenedVerdict::kElsewhere) return Deletion::kLeaveOutside;
  if (verdict == OpenedVerdict::kChanged) return Deletion::kLeaveChanged;
  // Listed as a link, the handle must hold that link; listed as a file, it
  // must hold a file (a link in its place is seen as kLinkItself and goes as
  // the link it is, never its target).
  if (listedLink && verdict != OpenedVerdict::kLinkItself) return Deletion::kLeaveChanged;
  return Deletion::kDelete;
}

namespace {

struct SplitPath {
  std::wstring root;    // "C:\\", "\\\\server\\share", or empty for a relative path
  std::wstring opened;  // the root as the system opens it
  std::vector<std::wstring> parts;
};

bool IsDriveShare(std::wstring_view share) {
  return share.size() == 2 && share[1] == L'$' &&
         ((share[0] >= L'A' && share[0] <= L'Z') || (share[0] >= L'a' && share[0] <= L'z'));
}

bool StartsWith(std::wstring_view s, std::wstring_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::vector<std::wstring_view> Components(std::wstring_view s) {
  std::vector<std::wstring_view> out;
  size_t pos = 0;
  while (pos <= s.size()) {
    size_t end = s.find(L'\\', pos);
    if (end == std::wstring_view::npos) end = s.size();
    if (end > pos) out.push_back(s.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

SplitPath Split(std::wstring_view path) {
  std::wstring text(path);
  std::replace(text.begin(), text.end(), L'/', L'\\');
  std::wstring_view s = text;
  bool unc = false, device = false;
  std::wstring prefix;
  if (StartsWith(s, L"\\\\?\\UNC\\") || StartsWith(s, L"\\\\.\\UNC\\")) {
    prefix = std::wstring(s.substr(0, 8));
    s.remove_prefix(8);
    unc = true;
  } else if (StartsWith(s, L"\\\\?\\") || StartsWith(s, L"\\\\.\\") || StartsWith(s, L"\\??\\")) {
    prefix = std::wstring(s.substr(0, 4));
    s.remove_prefix(4);
    device = true;
  } else if (StartsWith(s, L"\\\\")) {
    prefix = L"\\\\";
    s.remove_prefix(2);
    unc = true;
  }
  SplitPath out;
  std::vector<std::wstring_view> parts = Components(s);
  size_t first = 0;
  const std::wstring lead = parts.empty() ? std::wstring() : UpcaseName(parts[0]);
  if (unc) {
    // Server and share together are the root; fewer is a root as well.
    out.root = L"\\\\";
    for (; first < parts.size() && first < 2; ++first) {
      if (first) out.root += L'\\';
      out.root += parts[first];
    }
    out.opened = prefix + out.root.substr(2) + L"\\";
    // A drive's administrative share is that drive, on whichever host.
    if (first == 2 && IsDriveShare(parts[1])) out.root = std::wstring(1, parts[1][0]) + L":\\";
  } else if (device && (StartsWith(lead, L"VOLUME{") || lead == L"GLOBALROOT")) {
    // A volume by its name, or a device through the object root: the walk
    // starts there, and only the opened handle tells which folder it is.
    const size_t depth = lead == L"GLOBALROOT" ? 3 : 1;
    out.root = prefix;
    for (; first < parts.size() && first < depth; ++first) {
      out.root += parts[first];
      out.root += L'\\';
    }
    out.opened = out.root;
  } else if (s.size() >= 2 && s[1] == L':') {
    out.root = std::wstring(s.substr(0, 2)) + L"\\";
    out.opened = prefix + out.root;
    parts = Components(s.substr(2));
  }
  for (size_t i = first; i < parts.size(); ++i) {
    std::wstring_view part = parts[i];
    if (part == L".") continue;
    if (part == L"..") {
      if (!out.parts.empty()) out.parts.pop_back();
      continue;
    }
    // "Windows." and "Windows " name "Windows".
    while (!part.empty() && (part.back() == L'.' || part.back() == L' ')) part.remove_suffix(1);
    if (part.empty()) continue;
    out.parts.emplace_back(part);
  }
  return out;
}

}  // namespace

std::wstring CanonicalFolder(std::wstring_view path) {
  const SplitPath split = Split(path);
  std::wstring out = split.root;
  for (size_t i = 0; i < split.parts.size(); ++i) {
    if (i > 0 || (!out.empty() && out.back() != L'\\')) out += L'\\';
    out += split.parts[i];
  }
  return UpcaseName(out);
}

WalkPlan PlanWalk(std::wstring_view path) {
  SplitPath split = Split(path);
  if (split.opened.empty()) return {};
  return {split.opened, std::move(split.parts)};
}

bool IsVolumeRoot(std::wstring_view path) {
  const SplitPath split = Split(path);
  return !split.root.empty() && split.parts.empty();
}

RemovalRefusal RefuseRemoval(std::wstring_view path,
                             const std::vector<std::wstring>& protectedFolders) {
  if (IsVolumeRoot(path)) return RemovalRefusal::kVolumeRoot;
  const std::wstring folder = CanonicalFolder(path);
  if (folder.empty()) return RemovalRefusal::kNone;
  for (const std::wstring& p : protectedFolders) {
    const std::wstring guarded = CanonicalFolder(p);
    if (guarded.empty()) continue;
    if (guarded == folder) return RemovalRefusal::kProtectedFolder;
    // A folder that holds a protected one would take it along.
    const std::wstring below = folder.back() == L'\\' ? folder : folder + L'\\';
    if (StartsWith(guarded, below)) return RemovalRefusal::kProtectedFolder;
  }
  return RemovalRefusal::kNone;
}

}  // namespace zh
