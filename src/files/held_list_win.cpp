#include "files/held_list_win.h"

#include <cstring>

#include "files/name_fold.h"

namespace zh::held {
namespace {

// The SDK declares these for Windows 8 builds only; this one targets 7 and
// asks at run time.
constexpr auto kFileIdInfo = FILE_INFO_BY_HANDLE_CLASS(18);
struct FileIdInfo {
  ULONGLONG volume;
  BYTE id[16];
};

}  // namespace

bool ListFolder(HANDLE folder, std::vector<Member>& out, DWORD& error) {
  error = ERROR_SUCCESS;
  // Eight-byte aligned, as the entries are.
  std::vector<uint64_t> buffer(64 * 1024 / sizeof(uint64_t));
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(folder, kind, buffer.data(),
                                      DWORD(buffer.size() * sizeof(uint64_t)))) {
      error = GetLastError();
      return error == ERROR_NO_MORE_FILES;
    }
    kind = FileIdBothDirectoryInfo;
    const auto* base = reinterpret_cast<const BYTE*>(buffer.data());
    for (size_t offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(base + offset);
      Member member;
      member.name.assign(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      member.attributes = entry->FileAttributes;
      member.id = uint64_t(entry->FileId.QuadPart);
      out.push_back(std::move(member));
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
}

Identity IdentityOf(HANDLE handle) {
  Identity identity;
  FileIdInfo info{};
  if (GetFileInformationByHandleEx(handle, kFileIdInfo, &info, sizeof info)) {
    // A listing gives 64-bit file numbers: the low half of the long form.
    std::memcpy(&identity.file, info.id, sizeof identity.file);
    identity.volume = info.volume;
    identity.ok = true;
    return identity;
  }
  // Before Windows 8 only the older query knows the volume.
  BY_HANDLE_FILE_INFORMATION old{};
  if (!GetFileInformationByHandle(handle, &old)) return identity;
  identity.file = (uint64_t(old.nFileIndexHigh) << 32) | old.nFileIndexLow;
  identity.volume = old.dwVolumeSerialNumber;
  identity.ok = true;
  return identity;
}

bool IsListedMember(const std::vector<Member>& listing, const Identity& folder,
                    std::wstring_view name, HANDLE member) {
  const Identity held = IdentityOf(member);
  if (!folder.ok || !held.ok || held.volume != folder.volume) return false;
  for (const Member& listed : listing) {
    if (!SameNameIgnoringCase(listed.name, name)) continue;
    if (listed.attributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
    if (listed.id == held.file) return true;
  }
  return false;
}

}  // namespace zh::held
