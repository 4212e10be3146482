#include "files/user_file_win.h"

#include <fcntl.h>
#include <io.h>
#include <shlobj.h>

#include <atomic>
#include <vector>

#include "files/held_win.h"
#include "files/user_file_os.h"
#include "process/processes_win.h"
#include "win/scoped_win.h"

namespace zh::userfile {
namespace os {

const wchar_t kSeparator = L'\\';

std::wstring FromNarrowPath(const std::string& path) {
  int n = MultiByteToWideChar(CP_ACP, 0, path.data(), int(path.size()), nullptr, 0);
  std::wstring out(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, path.data(), int(path.size()), out.data(), n);
  return out;
}

void Whisper(const std::string& text) { OutputDebugStringA(text.c_str()); }

std::vector<std::wstring> NamedUserFolders() {
  std::vector<std::wstring> out;
  // The signed-in user's folders first (the installer log and the reports
  // go there), then those of the account the installer runs as.
  win::Handle token(ShellToken(false));
  for (HANDLE t : {token.get(), HANDLE(nullptr)}) {
    for (int csidl : {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA}) {
      wchar_t folder[MAX_PATH] = {};
      if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, t, SHGFP_TYPE_CURRENT, folder)))
        out.emplace_back(folder);
    }
  }
  return out;
}

namespace {

Found FromHandle(HANDLE h) {
  Found found;
  const held::Facts facts = held::FactsOf(h);
  if (!facts.ok) return found;
  found.finalPath = held::FinalPath(h);
  if (found.finalPath.empty()) return found;
  found.opened = true;
  found.links = facts.links;
  found.isFile = !facts.folder;
  found.isLink = facts.reparsePoint;
  return found;
}

// Attribute-only access: no sharing conflict with whoever holds the file.
HANDLE OpenForQuery(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::wstring ResolvedFolder(const std::wstring& folder) {
  win::Handle h(OpenForQuery(folder));
  return h ? held::FinalPath(h.get()) : std::wstring();
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Found Inspect(const std::wstring& path) {
  win::Handle h(OpenForQuery(path));
  if (!h) return {};
  return FromHandle(h.get());
}

Found InspectHandle(void* osHandle, const std::wstring& path) {
  if (!osHandle || osHandle == INVALID_HANDLE_VALUE) return Inspect(path);
  return FromHandle(static_cast<HANDLE>(osHandle));
}

bool MakeFolder(const std::wstring& path) {
  CreateDirectoryW(path.c_str(), nullptr);
  DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace os

namespace {

// The signed-in user's token as an impersonation token, found once: the user
// at the desktop does not change while an installer runs.
HANDLE UserToken() {
  static const HANDLE token = ShellImpersonationToken(SecurityImpersonation);
  return token;
}

std::atomic<unsigned> g_asUser{0}, g_notAsUser{0};

// Whether the thread now carries the user's token (same user SID).
bool CarriesUserToken() {
  HANDLE current = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &current)) return false;
  win::Handle held(current);
  auto userOf = [](HANDLE token, std::vector<uint8_t>& room) -> PSID {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    room.resize(size ? size : 1);
    if (!GetTokenInformation(token, TokenUser, room.data(), size, &size)) return nullptr;
    return reinterpret_cast<TOKEN_USER*>(room.data())->User.Sid;
  };
  std::vector<uint8_t> a, b;
  PSID mine = userOf(held.get(), a), theirs = userOf(UserToken(), b);
  return mine && theirs && EqualSid(mine, theirs);
}

void CountCreate() {
  if (!UserToken()) return;  // no one signed in: nothing to be
  (CarriesUserToken() ? g_asUser : g_notAsUser)++;
}

// A folder held by handle, with the path the system gives it.
struct Held {
  win::Handle handle;
  std::wstring final;
};

bool InsideUser(const UserFolder& user, const std::wstring& at) {
  return (!user.resolved.empty() && Within(user.resolved, at)) || Within(user.named, at);
}

Refusal LinkRefusal(const UserFolder& user, const std::wstring& seenAt, bool last) {
  if (seenAt.empty() || !InsideUser(user, seenAt)) return Refusal::kLinkOutside;
  return last ? Refusal::kLinkedFile : Refusal::kLinkedFolder;
}

// Walks from the user folder's base to the folder `parts` name, creating the
// missing ones when asked. kNone with an invalid handle is a plain failure
// (the reason in the thread's last error).
Refusal WalkFolders(const UserFolder& user, const std::wstring& base,
                    const std::vector<std::wstring>& parts, size_t count, bool create, Held& out) {
  out.handle = held::OpenRootFolder(base);
  if (!out.handle) return Refusal::kNone;
  out.final = held::FinalPath(out.handle.get());
  if (out.final.empty()) {
    out.handle.reset();
    return Refusal::kUnresolvable;
  }
  for (size_t i = 0; i < count; ++i) {
    held::Want want;
    want.folder = true;
    want.create = create;
    want.access = FILE_LIST_DIRECTORY | FILE_TRAVERSE;
    win::Handle next;
    std::wstring seenAt;
    if (create) CountCreate();
    const held::Opened opened =
        held::OpenChild(out.handle.get(), out.final, parts[i], want, next, nullptr, &seenAt);
    if (opened != held::Opened::kOk) {
      const DWORD error = GetLastError();
      out.handle.reset();
      SetLastError(error);
      if (opened == held::Opened::kLink) return LinkRefusal(user, seenAt, false);
      return Refusal::kNone;
    }
    out.final = held::FinalPath(next.get());
    out.handle = std::move(next);
  }
  return Refusal::kNone;
}

Refusal Reported(Refusal refusal, const std::wstring& path, Channel channel) {
  Report(refusal, path, channel);
  if (refusal != Refusal::kNone) SetLastError(ERROR_ACCESS_DENIED);
  return refusal;
}

}  // namespace

AsUser::AsUser() {
  HANDLE token = UserToken();
  if (!token) return;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_IMPERSONATE, TRUE, &previous_))
    previous_ = nullptr;
  switched_ = SetThreadToken(nullptr, token) != 0;
}

AsUser::~AsUser() {
  const DWORD error = GetLastError();  // callers read the failure of the open
  if (switched_) SetThreadToken(nullptr, previous_);
  if (previous_) CloseHandle(previous_);
  SetLastError(error);
}

CreateCounts CreateCountsForTest() { return {g_asUser.load(), g_notAsUser.load()}; }

namespace os {

bool MakeFoldersBelow(const UserFolder& user, const std::wstring& base,
                      const std::vector<std::wstring>& parts, const std::wstring& whole,
                      Channel channel) {
  AsUser as;
  Held folder;
  const Refusal refusal = WalkFolders(user, base, parts, parts.size(), true, folder);
  Reported(refusal, whole, channel);
  return refusal == Refusal::kNone && folder.handle;
}

}  // namespace os

HANDLE OpenFile(const std::wstring& path, DWORD access, DWORD share, Disposition disposition,
                Channel channel, Refusal* why) {
  if (why) *why = Refusal::kNone;
  std::vector<std::wstring> below;
  const UserFolder* user = Locate(path, below);
  if (!user) {
    // Not in a user folder: the installer's own places.
    HANDLE h = CreateFileW(path.c_str(), access, share, nullptr,
                           disposition == Disposition::kOpenExisting ? OPEN_EXISTING : OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE && disposition == Disposition::kTruncate) SetEndOfFile(h);
    return h;
  }
  if (below.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);  // the user folder itself is no file
    return INVALID_HANDLE_VALUE;
  }
  AsUser as;
  Held folder;
  Refusal refusal = WalkFolders(*user, Base(*user, path), below, below.size() - 1, false, folder);
  if (refusal != Refusal::kNone || !folder.handle) {
    if (why) *why = refusal;
    Reported(refusal, path, channel);
    return INVALID_HANDLE_VALUE;
  }
  held::Want want;
  want.create = disposition != Disposition::kOpenExisting;
  want.access = access;
  want.share = share;
  win::Handle file;
  std::wstring seenAt;
  if (want.create) CountCreate();
  const held::Opened opened = held::OpenChild(folder.handle.get(), folder.final, below.back(), want,
                                              file, nullptr, &seenAt);
  if (opened == held::Opened::kLink) refusal = LinkRefusal(*user, seenAt, true);
  if (opened != held::Opened::kOk) {
    if (why) *why = refusal;
    if (refusal == Refusal::kNone) return INVALID_HANDLE_VALUE;  // the last error tells
    Reported(refusal, path, channel);
    return INVALID_HANDLE_VALUE;
  }
  // Another name would let this write land in a file of someone else's.
  if (held::FactsOf(file.get()).links > 1) {
    if (why) *why = Refusal::kManyNames;
    Reported(Refusal::kManyNames, path, channel);
    return INVALID_HANDLE_VALUE;
  }
  if (disposition == Disposition::kTruncate) {
    SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN);
    SetEndOfFile(file.get());
  }
  return file.release();
}

namespace {

// The folder holding path's last component, walked as above.
const UserFolder* ParentOf(const std::wstring& path, Held& folder, std::wstring& name,
                           Refusal& refusal) {
  std::vector<std::wstring> below;
  const UserFolder* user = Locate(path, below);
  refusal = Refusal::kNone;
  if (!user || below.empty()) return nullptr;
  refusal = WalkFolders(*user, Base(*user, path), below, below.size() - 1, false, folder);
  name = below.back();
  return user;
}

}  // namespace

bool RemoveFile(const std::wstring& path, Channel channel) {
  Held folder;
  std::wstring name;
  Refusal refusal;
  AsUser as;
  if (!ParentOf(path, folder, name, refusal)) {
    if (DeleteFileW(path.c_str())) return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  if (refusal != Refusal::kNone) {
    Reported(refusal, path, channel);
    return false;
  }
  if (!folder.handle)
    return GetLastError() == ERROR_PATH_NOT_FOUND || GetLastError() == ERROR_FILE_NOT_FOUND;
  held::Want want;
  want.access = DELETE;
  want.share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  win::Handle file;
  std::wstring seenAt;
  switch (held::OpenChild(folder.handle.get(), folder.final, name, want, file, nullptr, &seenAt)) {
    case held::Opened::kMissing:
      return true;
    case held::Opened::kOk:
      // Only this name goes; other names of the file stay.
      return held::MarkForDeletion(file.get());
    case held::Opened::kLink: {
      // Where a link cannot be opened as itself, deleting through the handle
      // would delete its target: it is left.
      Reported(Refusal::kLinkedFile, path, channel);
      return false;
    }
    default:
      return false;
  }
}

bool RenameFile(const std::wstring& from, const std::wstring& to, Channel channel) {
  Held source, target;
  std::wstring name, toName;
  Refusal refusal, toRefusal;
  AsUser as;
  const UserFolder* user = ParentOf(from, source, name, refusal);
  const UserFolder* toUser = ParentOf(to, target, toName, toRefusal);
  if (!user && !toUser)
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!user || !toUser || refusal != Refusal::kNone || toRefusal != Refusal::kNone) {
    Reported(refusal != Refusal::kNone     ? refusal
             : toRefusal != Refusal::kNone ? toRefusal
                                           : Refusal::kLinkOutside,
             refusal != Refusal::kNone ? from : to, channel);
    return false;
  }
  if (!source.handle || !target.handle) return false;
  held::Want want;
  want.access = DELETE;
  want.share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  win::Handle file;
  std::wstring seenAt;
  const held::Opened opened =
      held::OpenChild(source.handle.get(), source.final, name, want, file, nullptr, &seenAt);
  if (opened == held::Opened::kLink) {
    Reported(LinkRefusal(*user, seenAt, true), from, channel);
    return false;
  }
  if (opened != held::Opened::kOk) return false;
  // A link in the way of the new name is replaced, never followed.
  return held::RenameInto(file.get(), target.handle.get(), toName, true);
}

bool RenameFileByHandle(HANDLE file, const std::wstring& to, Channel channel) {
  Held target;
  std::wstring toName;
  Refusal toRefusal;
  AsUser as;
  if (!ParentOf(to, target, toName, toRefusal)) {
    // Not in a user folder: the full name, as MoveFileEx takes it.
    std::vector<uint8_t> buffer(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = DWORD(to.size() * sizeof(wchar_t));
    to.copy(info->FileName, to.size());
    return SetFileInformationByHandle(file, FileRenameInfo, info, DWORD(buffer.size())) != 0;
  }
  if (toRefusal != Refusal::kNone) {
    Reported(toRefusal, to, channel);
    return false;
  }
  if (!target.handle) return false;
  return held::RenameInto(file, target.handle.get(), toName, true);
}

bool IsFileAt(HANDLE file, const std::wstring& path, Channel channel) {
  win::Handle named(OpenFile(path, FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             Disposition::kOpenExisting, channel));
  if (!named) return false;
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  if (!GetFileInformationByHandle(file, &a) || !GetFileInformationByHandle(named.get(), &b))
    return false;
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

bool FillStoreFile(const std::wstring& path, uint64_t size, Channel channel) {
  // Appending only: another installer's index bytes are never written over.
  win::Handle file(OpenFile(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            Disposition::kOpenExisting, channel));
  if (!file) return false;
  char zeros[1024] = {};
  LARGE_INTEGER have{};
  while (GetFileSizeEx(file.get(), &have) && uint64_t(have.QuadPart) < size) {
    const uint64_t left = size - uint64_t(have.QuadPart);
    DWORD wrote = 0;
    if (!WriteFile(file.get(), zeros, left < sizeof zeros ? DWORD(left) : DWORD(sizeof zeros),
                   &wrote, nullptr) ||
        wrote == 0)
      return false;
  }
  return uint64_t(have.QuadPart) >= size;
}

FILE* OpenStream(const std::wstring& path, DWORD share, Disposition disposition, Channel channel,
                 DWORD extraAccess) {
  HANDLE h = OpenFile(path, GENERIC_WRITE | extraAccess, share, disposition, channel);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  int fd = _open_osfhandle(intptr_t(h), _O_BINARY | _O_APPEND | _O_WRONLY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  FILE* f = _fdopen(fd, disposition == Disposition::kTruncate ? "wb" : "ab");
  if (!f) _close(fd);
  return f;
}

StoreFileHold::~StoreFileHold() {
  if (handle_) CloseHandle(handle_);
  delete static_cast<AsUser*>(user_);
}

Refusal StoreFileHold::Take(const std::wstring& path, bool create, Channel channel) {
  std::vector<std::wstring> below;
  if (!Locate(path, below)) return Refusal::kNone;
  if (!user_) user_ = new AsUser;
  Refusal why = Refusal::kNone;
  // Attributes only, sharing everything but deletion: SQLite's own open of
  // the name is not hindered, a rename or delete of it is.
  HANDLE h =
      OpenFile(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
               create ? Disposition::kOpenAlways : Disposition::kOpenExisting, channel, &why);
  if (h != INVALID_HANDLE_VALUE) handle_ = h;
  return why;
}

bool RemoveStoreFile(const std::wstring& path, Channel channel) {
  return RemoveFile(path, channel);
}

std::optional<std::string> ReadSmallFile(const std::wstring& path, size_t limit, Channel channel) {
  win::Handle file(OpenFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            Disposition::kOpenExisting, channel));
  if (!file) return std::nullopt;
  std::string text(limit + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    DWORD n = 0;
    if (!ReadFile(file.get(), text.data() + got, DWORD(text.size() - got), &n, nullptr))
      return std::nullopt;
    if (n == 0) break;
    got += n;
  }
  if (got > limit) return std::nullopt;
  text.resize(got);
  return text;
}

bool WriteSmallFile(const std::wstring& path, std::string_view text, Channel channel) {
  win::Handle file(OpenFile(path, GENERIC_WRITE, FILE_SHARE_READ, Disposition::kTruncate, channel));
  if (!file) return false;
  DWORD n = 0;
  return WriteFile(file.get(), text.data(), DWORD(text.size()), &n, nullptr) && n == text.size();
}

}  // namespace zh::userfile
