// mingw's C99 printf family (its own formatter, with floating point) cost the
// DLL about 28 KB for the few integer and text formats the code uses; its two
// entry points that the code reaches are served by FormatV instead. A format
// FormatV does not know gives a negative result, never the wrong text.
#include <cstdio>
#include <cstdlib>

#include "common/format.h"

extern "C" int __cdecl __mingw_vsnprintf(char* out, size_t size, const char* format, va_list args) {
  return zh::FormatV(out, size, format, args);
}

extern "C" int __cdecl __mingw_vfprintf(FILE* stream, const char* format, va_list args) {
  char small[512];
  va_list again;
  va_copy(again, args);
  const int n = zh::FormatV(small, sizeof small, format, args);
  char* text = small;
  if (n >= 0 && static_cast<size_t>(n) >= sizeof small) {
    text = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
    if (text) zh::FormatV(text, static_cast<size_t>(n) + 1, format, again);
  }
  va_end(again);
  if (n < 0 || !text) return -1;
  const bool written =
      std::fwrite(text, 1, static_cast<size_t>(n), stream) == static_cast<size_t>(n);
  if (text != small) std::free(text);
  return written ? n : -1;
}
