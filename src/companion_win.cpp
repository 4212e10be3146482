/*
 * Loads a library, reads a text pointer from its exported variable and returns a copy, or nullopt
 * when the path is missing or a folder, the load fails, or the export or its text is null.
 */
#include <windows.h>

#include <utility>

#include "companion.h"

namespace zh {

namespace {

class LoadedLibrary {
 public:
  explicit LoadedLibrary(HMODULE m) : m_(m) {}
  ~LoadedLibrary() {
    if (m_) FreeLibrary(m_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  HMODULE get() const { return m_; }
  explicit operator bool() const { return m_ != nullptr; }

 private:
  HMODULE m_;
};

}  // namespace

std::optional<std::string> ReadCompanionText(const std::wstring& path) {
  DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  // Dependencies are looked up beside the library, not beside the installer.
  LoadedLibrary library(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!library) return std::nullopt;
  auto* slot = reinterpret_cast<const char* const*>(
      reinterpret_cast<void*>(GetProcAddress(library.get(), kCompanionExport)));
  // The export is a variable holding the pointer, so both levels are checked.
  if (!slot || !*slot) return std::nullopt;
  // Copied before the library is released, since the text may lie in its memory.
  return std::string(*slot);
}

}  // namespace zh
