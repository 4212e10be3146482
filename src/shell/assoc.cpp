/*
 * Builds an extension's class key path, without the root key.
 */
#include "shell/assoc.h"

namespace zh::assoc {

std::wstring ClassKeyPath(std::wstring_view extension) {
  return L"SOFTWARE\\Classes\\" + std::wstring(extension);
}

}  // namespace zh::assoc
