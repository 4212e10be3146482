#include <windows.h>
// windows.h first: shlobj.h depends on it.
#include <shlobj.h>

#include <mutex>

#include "common/text.h"
#include "installer/installer_log.h"
#include "process/processes_win.h"
#include "reporting/report_dir.h"
#include "win/scoped_win.h"

namespace zh {

std::wstring ReportAppDataFolder() {
  // The user at the desktop does not change while an installer runs, and
  // finding that user walks every process: once found, the folder is kept
  // for the process. Not finding one is not kept; the shell may come later.
  static std::mutex mutex;
  static std::wstring shellFolder;
  std::lock_guard<std::mutex> lock(mutex);
  if (!shellFolder.empty()) return shellFolder;
  // The installer may run elevated as another account; the reports belong to
  // the user at the desktop.
  win::Handle token(ShellToken());
  wchar_t folder[MAX_PATH] = {};
  if (token &&
      SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, token.get(), SHGFP_TYPE_CURRENT, folder)))
    return shellFolder = folder;
  folder[0] = L'\0';
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
    return folder;
  return {};
}

std::string PrepareReportDirectory() {
  const std::wstring dir = ReportDirectory(ReportAppDataFolder());
  if (dir.empty()) return {};
  // Walking the folder checks and makes each of its parts by handle, which
  // cost a call more than the rest of its send cycle. Once walked in this
  // process it is only asked for again: while it is there as a plain folder
  // there is nothing to make, and every file of the report client in it is
  // walked and checked on its own opening. A folder removed since (or turned
  // into a link) is walked again. Exports run on the installer's thread.
  static std::wstring walked;
  // A missing folder (all bits set) or a link fails the mask as well.
  const DWORD kinds =
      GetFileAttributesW(dir.c_str()) & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  if (kinds == FILE_ATTRIBUTE_DIRECTORY && dir == walked) return WideToUtf8(dir);
  walked = log::CreateDirectories(dir) ? dir : std::wstring();
  if (walked.empty()) {
    ZH_LOG_AS(log::kError, "SendDataReport") << "cannot create report directory: " << dir;
  }
  return WideToUtf8(dir);
}

}  // namespace zh
