/*
 * Looks up the roaming AppData folder, appends the report path and returns it as UTF-8, or empty
 * if the lookup fails.
 */
#include <windows.h>
#include <shlobj.h>

#include <string>

#include "report_dir.h"

namespace inspector {

std::string DefaultReportDir() {
  wchar_t appdata[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appdata))) return "";
  std::wstring dir = std::wstring(appdata) + L"\\Ruzavor\\ZaraziPrivate\\Global\\Upgrade\\";
  // First call only measures; the explicit length keeps the terminating null out of n.
  int n =
      WideCharToMultiByte(CP_UTF8, 0, dir.c_str(), int(dir.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, dir.c_str(), int(dir.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace inspector
