#include "files/user_file_win.h"

#include <fcntl.h>
#include <io.h>
#include <shlobj.h>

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
  win::Handle token(ShellToken());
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

std::wstring FinalPath(HANDLE h) {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFinalPathNameByHandleW(h, buf.data(), DWORD(buf.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.resize(n + 1);
  }
}

Found FromHandle(HANDLE h) {
  Found found;
  // The two small queries, not GetFileInformationByHandle: that one also asks
  // the volume for its serial number, which nothing here needs and which
  // costs a round trip to the mount manager under Wine on every component.
  FILE_STANDARD_INFO standard{};
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) ||
      !GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
    return found;
  found.finalPath = FinalPath(h);
  if (found.finalPath.empty()) return found;
  found.opened = true;
  found.links = standard.NumberOfLinks;
  found.isFile = !standard.Directory && !(basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  found.isLink = (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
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
  return h ? FinalPath(h.get()) : std::wstring();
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

HANDLE OpenFile(const std::wstring& path, DWORD access, DWORD share, Disposition disposition,
                Channel channel, Refusal* why) {
  Refusal refusal = CheckPath(path, channel);
  HANDLE h = INVALID_HANDLE_VALUE;
  if (refusal == Refusal::kNone) {
    // The file itself is opened as it is, not followed: a link planted in
    // the moment since the check is then seen on the handle.
    DWORD how = disposition == Disposition::kOpenExisting ? OPEN_EXISTING : OPEN_ALWAYS;
    h = CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, how,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (why) *why = Refusal::kNone;
      return h;
    }
    refusal = CheckOpened(path, h, channel);
    if (refusal != Refusal::kNone) {
      CloseHandle(h);
      h = INVALID_HANDLE_VALUE;
    } else if (disposition == Disposition::kTruncate) {
      SetFilePointer(h, 0, nullptr, FILE_BEGIN);
      SetEndOfFile(h);
    }
  }
  if (why) *why = refusal;
  if (refusal != Refusal::kNone) SetLastError(ERROR_ACCESS_DENIED);
  return h;
}

FILE* OpenStream(const std::wstring& path, DWORD share, Disposition disposition, Channel channel) {
  HANDLE h = OpenFile(path, GENERIC_WRITE, share, disposition, channel);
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

}  // namespace zh::userfile
