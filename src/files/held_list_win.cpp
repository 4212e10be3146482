/*
 * Reads a folder's entries through its handle, one buffer of up to 64 KiB at a time, appending to
 * out until the system reports no more files, which counts as success.
 */
#include "files/held_list_win.h"

namespace zh::held {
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
    // The first call restarts the listing; later ones must continue it, or the loop would read the
    // first batch again and again.
    kind = FileIdBothDirectoryInfo;
    const auto* base = reinterpret_cast<const BYTE*>(buffer.data());
    for (size_t offset = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(base + offset);
      Member member;
      // The length is in bytes, and the name is not NUL-terminated.
      member.name.assign(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      member.attributes = entry->FileAttributes;
      out.push_back(std::move(member));
      if (entry->NextEntryOffset == 0) break;
      offset += entry->NextEntryOffset;
    }
  }
}

}  // namespace zh::held
