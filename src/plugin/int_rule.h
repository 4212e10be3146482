#pragma once

#include <cstdint>
#include <string_view>

namespace zh {

// The host's integer rule: "0x" hex, leading "0" octal, otherwise decimal with
// one optional "-". Stops at the first character that does not fit; overflow
// wraps like the host's own unsigned arithmetic.
template <class Ch>
int32_t ParseInteger(std::basic_string_view<Ch> s) {
  uint32_t v = 0;
  size_t i = 0;
  auto at = [&](size_t k) -> Ch { return k < s.size() ? s[k] : Ch(0); };
  if (at(0) == Ch('0') && (at(1) == Ch('x') || at(1) == Ch('X'))) {
    for (i = 2;; ++i) {
      Ch c = at(i);
      uint32_t d;
      if (c >= Ch('0') && c <= Ch('9'))
        d = uint32_t(c - Ch('0'));
      else if (c >= Ch('a') && c <= Ch('f'))
        d = uint32_t(c - Ch('a') + 10);
      else if (c >= Ch('A') && c <= Ch('F'))
        d = uint32_t(c - Ch('A') + 10);
      else
        break;
      v = v * 16 + d;
    }
    return int32_t(v);
  }
  if (at(0) == Ch('0') && at(1) >= Ch('0') && at(1) <= Ch('7')) {
    for (i = 1; at(i) >= Ch('0') && at(i) <= Ch('7'); ++i) v = v * 8 + uint32_t(at(i) - Ch('0'));
    return int32_t(v);
  }
  bool neg = false;
  if (at(0) == Ch('-')) {
    neg = true;
    i = 1;
  }
  for (; at(i) >= Ch('0') && at(i) <= Ch('9'); ++i) v = v * 10 + uint32_t(at(i) - Ch('0'));
  return int32_t(neg ? 0u - v : v);
}

inline int32_t ParseInteger(std::wstring_view s) { return ParseInteger<wchar_t>(s); }

}  // namespace zh
