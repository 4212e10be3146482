/*
 * Reduces image paths to lower-cased file names and compares process names, either ignoring case
 * or exactly against the client table.
 */
#include "process/proc_names.h"

#include <algorithm>
#include <cwctype>

#include "files/name_fold.h"

namespace zh::proc {

std::wstring LowerCase(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return out;
}

std::wstring ProcessBaseName(std::wstring_view imagePath) {
  const size_t sep = imagePath.find_last_of(L"\\/");
  // A bare file name gives an empty result too; "C:\Dir\App.EXE" gives "app.exe".
  if (sep == std::wstring_view::npos) return {};
  return LowerCase(imagePath.substr(sep + 1));
}

// As the system compares file names: a C-locale lower-casing would miss every
// letter outside ASCII.
bool SameProcessName(std::wstring_view a, std::wstring_view b) {
  return SameNameIgnoringCase(a, b);
}

bool IsClientProcess(std::wstring_view baseName) {
  // The comparison is exact, so the name must already be lower case, as ProcessBaseName returns
  // it.
  return std::find(std::begin(kClientProcessTable), std::end(kClientProcessTable), baseName) !=
         std::end(kClientProcessTable);
}

bool CloseWindowsSwitch(std::wstring_view text) { return text == L"true"; }

}  // namespace zh::proc
