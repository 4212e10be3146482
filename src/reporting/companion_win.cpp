#include <windows.h>

#include <utility>

#include "reporting/companion.h"
#include "win/scoped_win.h"

namespace zh {

namespace {}  // namespace

std::optional<std::string> ReadCompanionText(const std::wstring& path) {
  DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  // Dependencies are looked up beside the library, not beside the installer.
  win::Module library(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!library) return std::nullopt;
  auto* slot = reinterpret_cast<const char* const*>(
      reinterpret_cast<void*>(GetProcAddress(library.get(), kCompanionExport)));
  if (!slot || !*slot) return std::nullopt;
  return std::string(*slot);
}

}  // namespace zh
