// Native builds have no user folders of their own (the tests name them); the
// checks follow the same rules on the file system's own links.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "common/text.h"
#include "files/user_file_os.h"

namespace zh::userfile::os {

const wchar_t kSeparator = L'/';

std::wstring FromNarrowPath(const std::string& path) { return Utf8ToWide(path); }

void Whisper(const std::string& text) { std::fputs(text.c_str(), stderr); }

std::vector<std::wstring> NamedUserFolders() { return {}; }

namespace {
std::string Narrow(const std::wstring& path) { return WideToUtf8(path); }
}  // namespace

std::wstring ResolvedFolder(const std::wstring& folder) {
  char buf[PATH_MAX];
  return realpath(Narrow(folder).c_str(), buf) ? Utf8ToWide(buf) : std::wstring();
}

bool Exists(const std::wstring& path) {
  struct stat st {};
  return lstat(Narrow(path).c_str(), &st) == 0;
}

Found Inspect(const std::wstring& path) {
  Found found;
  std::string p = Narrow(path);
  struct stat link {
  }, target{};
  char buf[PATH_MAX];
  if (lstat(p.c_str(), &link) != 0 || stat(p.c_str(), &target) != 0 || !realpath(p.c_str(), buf))
    return found;
  found.opened = true;
  found.finalPath = Utf8ToWide(buf);
  found.links = uint32_t(target.st_nlink);
  found.isFile = !S_ISDIR(target.st_mode);
  found.isLink = S_ISLNK(link.st_mode);
  return found;
}

Found InspectHandle(void*, const std::wstring& path) { return Inspect(path); }

bool MakeFolder(const std::wstring& path) {
  std::string p = Narrow(path);
  mkdir(p.c_str(), 0755);
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace zh::userfile::os

namespace zh::userfile::os {

bool MakeFoldersBelow(const UserFolder& user, const std::wstring& base,
                      const std::vector<std::wstring>& parts, const std::wstring& whole,
                      Channel channel) {
  std::wstring current = base;
  if (!MakeFolder(current)) return false;
  for (const auto& part : parts) {
    current += kSeparator;
    current += part;
    if (!MakeFolder(current)) return false;
    Refusal verdict = Judge(user, Inspect(current), false);
    if (verdict != Refusal::kNone) {
      Report(verdict, whole, channel);
      return false;
    }
  }
  return true;
}

}  // namespace zh::userfile::os

namespace zh::userfile {

StoreFileHold::~StoreFileHold() = default;

Refusal StoreFileHold::Take(const std::wstring& path, bool, Channel channel) {
  return CheckPath(path, channel);
}

bool RemoveStoreFile(const std::wstring& path, Channel channel) {
  if (CheckPath(path, channel) != Refusal::kNone) return false;
  return ::unlink(WideToUtf8(path).c_str()) == 0 || errno == ENOENT;
}

bool FillStoreFile(const std::wstring&, uint64_t, Channel) {
  // SQLite's own layer here writes every page of a region it adds, and the
  // index's name may already lead to another installer's new file (the last
  // connection deletes it at close): nothing is written by name.
  return true;
}

}  // namespace zh::userfile

namespace zh::userfile {

std::optional<std::string> ReadSmallFile(const std::wstring& path, size_t limit, Channel channel) {
  if (CheckPath(path, channel) != Refusal::kNone) return std::nullopt;
  std::FILE* f = std::fopen(WideToUtf8(path).c_str(), "rb");
  if (!f) return std::nullopt;
  std::string text(limit + 1, '\0');
  size_t got = std::fread(text.data(), 1, text.size(), f);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed || got > limit) return std::nullopt;
  text.resize(got);
  return text;
}

bool WriteSmallFile(const std::wstring& path, std::string_view text, Channel channel) {
  if (CheckPath(path, channel) != Refusal::kNone) return false;
  std::FILE* f = std::fopen(WideToUtf8(path).c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace zh::userfile
