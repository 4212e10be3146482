#include <windows.h>

#include "files/name_fold.h"

namespace zh {

std::wstring UpcaseName(std::wstring_view name) {
  std::wstring out(name);
  if (out.empty()) return out;
  // The invariant locale: no Turkish dotless i or other user-locale rule.
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(), int(name.size()),
                              out.data(), int(out.size()), nullptr, nullptr, 0);
  if (n != int(name.size())) out.assign(name);
  return out;
}

}  // namespace zh
