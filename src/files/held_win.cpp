#include "files/held_win.h"

#include <winternl.h>

#include <vector>

#include "files/name_fold.h"

namespace zh::held {
namespace {

// Declared here rather than taken from the SDK's driver headers: only the
// relative open and the status codes below are needed.
constexpr ULONG kFileOpen = 1, kFileCreate = 2;
constexpr ULONG kDirectoryFile = 0x1, kNonDirectoryFile = 0x40, kSynchronousIo = 0x20,
                kOpenReparsePoint = 0x200000, kOpenForBackup = 0x4000;
constexpr NTSTATUS kNameNotFound = NTSTATUS(0xC0000034L), kNoSuchFile = NTSTATUS(0xC000000FL),
                   kPathNotFound = NTSTATUS(0xC000003AL), kCollision = NTSTATUS(0xC0000035L),
                   kNotADirectory = NTSTATUS(0xC0000103L), kIsADirectory = NTSTATUS(0xC00000BAL);

using NtCreateFileFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                        PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using StatusToErrorFn = ULONG(NTAPI*)(NTSTATUS);
using NtQueryDirectoryFileFn = NTSTATUS(NTAPI*)(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK,
                                                PVOID, ULONG, ULONG, BOOLEAN, PUNICODE_STRING,
                                                BOOLEAN);
using NtQueryInformationFileFn = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
constexpr ULONG kFileIdBothDirectoryInformation = 37, kFileInternalInformation = 6,
                kFileRenameInformation = 10;

template <typename Fn>
Fn Find(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

struct Ntdll {
  NtCreateFileFn create = nullptr;
  StatusToErrorFn toError = nullptr;
  NtQueryDirectoryFileFn queryDirectory = nullptr;
  NtQueryInformationFileFn queryInformation = nullptr;
  NtQueryInformationFileFn setInformation = nullptr;  // the same shape
  Ntdll() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return;
    create = Find<NtCreateFileFn>(ntdll, "NtCreateFile");
    toError = Find<StatusToErrorFn>(ntdll, "RtlNtStatusToDosError");
    queryDirectory = Find<NtQueryDirectoryFileFn>(ntdll, "NtQueryDirectoryFile");
    queryInformation = Find<NtQueryInformationFileFn>(ntdll, "NtQueryInformationFile");
    setInformation = Find<NtQueryInformationFileFn>(ntdll, "NtSetInformationFile");
  }
};

const Ntdll& Nt() {
  static const Ntdll nt;
  return nt;
}

UNICODE_STRING TextOf(std::wstring_view name) {
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.data());
  text.Length = text.MaximumLength = USHORT(name.size() * sizeof(wchar_t));
  return text;
}

NTSTATUS Relative(HANDLE parent, std::wstring_view name, const Want& want, ULONG disposition,
                  HANDLE& out) {
  if (!Nt().create) return NTSTATUS(0xC0000002L);  // not implemented
  UNICODE_STRING text = TextOf(name);
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, parent, nullptr);
  IO_STATUS_BLOCK io{};
  const ULONG kind = want.eitherKind ? kOpenForBackup
                     : want.folder   ? kDirectoryFile | kOpenForBackup
                                     : kNonDirectoryFile;
  const ULONG options = kind | kSynchronousIo | kOpenReparsePoint;
  out = nullptr;
  return Nt().create(&out, want.access | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &io,
                     nullptr, FILE_ATTRIBUTE_NORMAL, want.share, disposition, options, nullptr, 0);
}

// Whether the parent's entry of that name is, right now, the very object the
// handle holds and no link. Where opens follow links (Wine), a handle's path
// is worked out again from its name when asked, so a name flipped to a link
// for the open and back for the path check would pass that check alone; the
// entry's identity is read from the folder itself. A fresh handle on the
// parent: a listing keeps the first name it was asked for.
bool EntryHolds(HANDLE parent, std::wstring_view name, HANDLE child) {
  const Ntdll& nt = Nt();
  if (!nt.queryDirectory || !nt.queryInformation) return true;  // the path check stands alone
  Want again;
  again.folder = true;
  again.access = FILE_LIST_DIRECTORY;
  again.share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE fresh = nullptr;
  if (Relative(parent, L"", again, kFileOpen, fresh) != 0) return false;
  win::Handle folder(fresh);
  alignas(8) unsigned char buffer[sizeof(FILE_ID_BOTH_DIR_INFO) + 520 * sizeof(wchar_t)];
  IO_STATUS_BLOCK io{};
  UNICODE_STRING mask = TextOf(name);
  if (nt.queryDirectory(folder.get(), nullptr, nullptr, nullptr, &io, buffer, sizeof buffer,
                        kFileIdBothDirectoryInformation, TRUE, &mask, TRUE) != 0)
    return false;
  const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer);
  if (entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
  LARGE_INTEGER id{};
  if (nt.queryInformation(child, &io, &id, sizeof id, kFileInternalInformation) != 0) return false;
  return entry->FileId.QuadPart == id.QuadPart;
}

void SetError(NTSTATUS status) {
  SetLastError(Nt().toError ? DWORD(Nt().toError(status)) : ERROR_GEN_FAILURE);
}

bool ValidName(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name)
    if (c == L'\\' || c == L'/' || c == L':') return false;
  return name.size() < 32768 / sizeof(wchar_t);
}

}  // namespace

std::wstring FinalPath(HANDLE handle) {
  std::wstring out(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = GetFinalPathNameByHandleW(handle, out.data(), DWORD(out.size()), 0);
    if (n == 0) return {};
    if (n < out.size()) {
      out.resize(n);
      return out;
    }
    out.resize(n + 1);
  }
  return {};
}

Facts FactsOf(HANDLE handle) {
  Facts facts;
  FILE_STANDARD_INFO standard{};
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
      !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
    return facts;
  facts.ok = true;
  facts.folder = standard.Directory || (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  facts.reparsePoint = basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
  facts.links = standard.NumberOfLinks;
  return facts;
}

bool IsOwnMember(HANDLE handle, const std::wstring& parentFinal, std::wstring_view name) {
  std::wstring expected = parentFinal;
  if (expected.empty()) return false;
  if (expected.back() != L'\\') expected += L'\\';  // a root's final path ends in one
  expected += name;
  return SameNameIgnoringCase(FinalPath(handle), expected);
}

Opened OpenChild(HANDLE parent, const std::wstring& parentFinal, std::wstring_view name,
                 const Want& want, win::Handle& out, bool* created, std::wstring* seenAt) {
  out.reset();
  if (created) *created = false;
  if (!ValidName(name)) {
    SetLastError(ERROR_INVALID_NAME);
    return Opened::kFailed;
  }
  // Open first, create only when missing, and create exclusively: an
  // "open or create" would create whatever a dangling link points at.
  for (int attempt = 0; attempt < 3; ++attempt) {
    HANDLE h = nullptr;
    NTSTATUS status = Relative(parent, name, want, kFileOpen, h);
    bool made = false;
    if ((status == kNameNotFound || status == kNoSuchFile) && want.create) {
      status = Relative(parent, name, want, kFileCreate, h);
      // Taken meanwhile (another installer making the same folder) or a
      // dangling link: look again.
      if (status == kCollision) continue;
      made = status == 0;
    }
    if (status == kNameNotFound || status == kNoSuchFile || status == kPathNotFound) {
      SetError(status);
      // A dangling link looks missing to an open that follows it.
      return Opened::kMissing;
    }
    if (status == kNotADirectory || status == kIsADirectory) {
      SetError(status);
      return Opened::kWrongKind;
    }
    if (status != 0) {
      SetError(status);
      return Opened::kFailed;
    }
    win::Handle held(h);
    const Facts facts = FactsOf(held.get());
    // Where links are opened as themselves, the attribute tells; where an
    // open follows them, the handle's path does.
    if (!facts.ok || facts.reparsePoint || !IsOwnMember(held.get(), parentFinal, name) ||
        !EntryHolds(parent, name, held.get())) {
      if (seenAt) *seenAt = FinalPath(held.get());
      SetLastError(ERROR_CANT_ACCESS_FILE);
      return Opened::kLink;
    }
    if (facts.folder != want.folder) {
      SetLastError(want.folder ? ERROR_DIRECTORY : ERROR_ACCESS_DENIED);
      return Opened::kWrongKind;
    }
    if (created) *created = made;
    out = std::move(held);
    return Opened::kOk;
  }
  SetLastError(ERROR_CANT_ACCESS_FILE);
  return Opened::kLink;
}

HANDLE OpenMember(HANDLE parent, std::wstring_view name, const Want& want) {
  if (!ValidName(name)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  HANDLE h = nullptr;
  const NTSTATUS status = Relative(parent, name, want, kFileOpen, h);
  if (status != 0) {
    SetError(status);
    return nullptr;
  }
  return h;
}

win::Handle OpenRootFolder(const std::wstring& path) {
  return win::Handle(CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool MarkForDeletion(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

bool RenameInto(HANDLE handle, HANDLE toParent, std::wstring_view name, bool replace) {
  if (!ValidName(name)) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  std::vector<uint8_t> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace;
  info->RootDirectory = toParent;
  info->FileNameLength = DWORD(name.size() * sizeof(wchar_t));
  name.copy(info->FileName, name.size());
  // The native call: Wine's Win32 wrapper refuses a rename relative to a
  // folder handle (error 87), the native one carries it out.
  if (!Nt().setInformation) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  IO_STATUS_BLOCK io{};
  const NTSTATUS status =
      Nt().setInformation(handle, &io, info, ULONG(buffer.size()), kFileRenameInformation);
  if (status != 0) SetError(status);
  return status == 0;
}

}  // namespace zh::held
