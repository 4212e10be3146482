#include <locale.h>
#include <wctype.h>

#include "files/name_fold.h"

namespace zh {
namespace {

// The C locale maps only ASCII; the UTF-8 one carries the whole table.
locale_t UnicodeLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return locale;
}

}  // namespace

std::wstring UpcaseName(std::wstring_view name) {
  std::wstring out(name);
  const locale_t locale = UnicodeLocale();
  for (wchar_t& c : out) {
    const wint_t up = locale ? towupper_l(wint_t(c), locale) : towupper(wint_t(c));
    // Names are UTF-16 units on the system; a mapping outside one unit is not
    // a simple one.
    if (up <= 0xFFFF) c = wchar_t(up);
  }
  return out;
}

}  // namespace zh
