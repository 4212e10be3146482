#include "files/user_file.h"

#include <mutex>

#include "common/text.h"
#include "files/user_file_os.h"
#include "installer/installer_log.h"
#include "report/client_log/log.h"

namespace zh::userfile {

const char* RefusalText(Refusal refusal) {
  switch (refusal) {
    case Refusal::kNone:
      return "fit";
    case Refusal::kLinkOutside:
      return "a link leads outside the user's folder";
    case Refusal::kManyNames:
      return "the file has more than one hard link";
    case Refusal::kLinkedFile:
      return "the file is a link";
    case Refusal::kUnresolvable:
      return "a part of the path cannot be resolved";
    case Refusal::kLinkedFolder:
      return "a folder on the path is a link";
  }
  return "?";
}

namespace {
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }
}  // namespace

std::wstring ComparableText(std::wstring_view path) {
  std::wstring_view p = path;
  auto starts = [&](std::wstring_view prefix) {
    if (p.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      wchar_t a = IsSeparator(p[i]) ? L'\\' : p[i], b = prefix[i];
      if (a >= L'a' && a <= L'z') a = wchar_t(a - L'a' + L'A');
      if (a != b) return false;
    }
    return true;
  };
  std::wstring out;
  if (starts(L"\\\\?\\UNC\\")) {
    p.remove_prefix(8);
    out = L"\\\\";
  } else if (starts(L"\\\\?\\") || starts(L"\\??\\")) {
    p.remove_prefix(4);
  } else if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) {
    p.remove_prefix(2);
    out = L"\\\\";
  }
  for (wchar_t c : p) {
    if (IsSeparator(c)) {
      if (!out.empty() && out.back() == L'\\' && out != L"\\\\") continue;
      out += L'\\';
    } else {
      out += (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c;
    }
  }
  while (out.size() > 1 && out.back() == L'\\' && out != L"\\\\") out.pop_back();
  return out;
}

bool Within(std::wstring_view folder, std::wstring_view path) {
  std::wstring f = ComparableText(folder), p = ComparableText(path);
  if (f.empty() || p.size() < f.size() || p.compare(0, f.size(), f) != 0) return false;
  return p.size() == f.size() || f.back() == L'\\' || p[f.size()] == L'\\';
}

namespace {

// Non-empty components, after any "\\?\" style prefix, case kept.
std::vector<std::wstring> Split(std::wstring_view path) {
  for (std::wstring_view prefix : {L"\\\\?\\UNC\\", L"\\\\?\\", L"\\??\\"}) {
    if (path.size() >= prefix.size() && path.substr(0, prefix.size()) == prefix) {
      path.remove_prefix(prefix.size());
      break;
    }
  }
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (i > start) parts.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

std::vector<std::wstring> ComponentsBelow(std::wstring_view folder, std::wstring_view path) {
  std::vector<std::wstring> parts = Split(path);
  size_t depth = Split(folder).size();
  if (depth >= parts.size()) return {};
  return {parts.begin() + std::ptrdiff_t(depth), parts.end()};
}

const UserFolder* FolderOf(const std::vector<UserFolder>& folders, std::wstring_view path) {
  for (const auto& f : folders)
    if (Within(f.named, path)) return &f;
  for (const auto& f : folders)
    if (!f.resolved.empty() && Within(f.resolved, path)) return &f;
  return nullptr;
}

Refusal Judge(const UserFolder& folder, const Found& found, bool last) {
  if (!found.opened) return Refusal::kUnresolvable;
  // Both forms count: a folder not yet resolvable is still the user's.
  bool inside = (!folder.resolved.empty() && Within(folder.resolved, found.finalPath)) ||
                Within(folder.named, found.finalPath);
  if (!inside) return Refusal::kLinkOutside;
  if (last && found.isFile && found.links > 1) return Refusal::kManyNames;
  return Refusal::kNone;
}

namespace {

std::mutex g_mutex;
std::vector<UserFolder> g_folders;
bool g_computed = false;

std::vector<UserFolder> Compute(const std::vector<std::wstring>& named) {
  std::vector<UserFolder> out;
  for (const auto& n : named) {
    if (n.empty()) continue;
    bool seen = false;
    for (const auto& f : out) seen = seen || ComparableText(f.named) == ComparableText(n);
    if (!seen) out.push_back({n, os::ResolvedFolder(n)});
  }
  return out;
}

}  // namespace

void Report(Refusal refusal, const std::wstring& path, Channel channel) {
  if (refusal == Refusal::kNone) return;
  switch (channel) {
    case Channel::kInstallerLog:
      ZH_LOG_AS(log::kError, "UserFile")
          << "refused to write " << path << ": " << RefusalText(refusal);
      break;
    case Channel::kClientLog:
      LOG_ERROR("UserFile") << "refused to write " << WideToUtf8(path) << ": "
                            << RefusalText(refusal);
      break;
    case Channel::kDebugger:
      os::Whisper("refused to write " + WideToUtf8(path) + ": " + RefusalText(refusal) + "\n");
      break;
  }
}

// The user folder of path and the components below it; nullptr when path is
// in no user folder.
const UserFolder* Locate(const std::wstring& path, std::vector<std::wstring>& below) {
  const auto& folders = UserFolders();
  const UserFolder* folder = FolderOf(folders, path);
  if (!folder) return nullptr;
  below = ComponentsBelow(Within(folder->named, path) ? folder->named : folder->resolved, path);
  return folder;
}

std::wstring Base(const UserFolder& folder, const std::wstring& path) {
  std::wstring base = Within(folder.named, path) ? folder.named : folder.resolved;
  while (base.size() > 1 && IsSeparator(base.back())) base.pop_back();
  return base;
}

const std::vector<UserFolder>& UserFolders() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_computed) {
    g_folders = Compute(os::NamedUserFolders());
    g_computed = true;
  }
  return g_folders;
}

void SetUserFoldersForTest(std::vector<std::wstring> named) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_folders = Compute(named.empty() ? os::NamedUserFolders() : named);
  g_computed = true;
}

Refusal CheckPath(const std::wstring& path, Channel channel) {
  std::vector<std::wstring> below;
  const UserFolder* folder = Locate(path, below);
  if (!folder) return Refusal::kNone;
  std::wstring current = Base(*folder, path);
  Refusal verdict = Refusal::kNone;
  for (size_t i = 0; i < below.size() && verdict == Refusal::kNone; ++i) {
    current += os::kSeparator;
    current += below[i];
    // A missing component ends the walk: whatever is created next is created
    // inside a folder already found fit.
    if (!os::Exists(current)) break;
    verdict = Judge(*folder, os::Inspect(current), i + 1 == below.size());
  }
  Report(verdict, path, channel);
  return verdict;
}

Refusal CheckName(const std::wstring& path, Channel channel) {
  const Refusal refusal = CheckPath(path, channel);
  std::vector<std::wstring> below;
  if (refusal != Refusal::kNone || !Locate(path, below) || !os::Exists(path)) return refusal;
  if (!os::Inspect(path).isLink) return Refusal::kNone;
  Report(Refusal::kLinkedFile, path, channel);
  return Refusal::kLinkedFile;
}

std::wstring FromNarrowPath(const std::string& path) { return os::FromNarrowPath(path); }

bool NarrowPathFit(const std::string& path, Channel channel) {
  return path.empty() || PathFit(os::FromNarrowPath(path), channel);
}

Refusal CheckOpened(const std::wstring& path, void* osHandle, Channel channel) {
  std::vector<std::wstring> below;
  const UserFolder* folder = Locate(path, below);
  if (!folder) return Refusal::kNone;
  Found found = os::InspectHandle(osHandle, path);
  Refusal verdict = Judge(*folder, found, true);
  if (verdict == Refusal::kNone && found.isLink) verdict = Refusal::kLinkedFile;
  Report(verdict, path, channel);
  return verdict;
}

bool CreateFolders(const std::wstring& folder, Channel channel) {
  std::vector<std::wstring> below;
  const UserFolder* user = Locate(folder, below);
  if (!user) {
    // Not a user folder: plain creation, parents first.
    std::wstring current;
    for (size_t i = 0; i < folder.size(); ++i) {
      if (IsSeparator(folder[i]) && i > 0 && !IsSeparator(folder[i - 1]) && folder[i - 1] != L':')
        os::MakeFolder(folder.substr(0, i));
    }
    return os::MakeFolder(folder);
  }
  return os::MakeFoldersBelow(*user, Base(*user, folder), below, folder, channel);
}

}  // namespace zh::userfile
