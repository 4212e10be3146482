#pragma once
// printf-style formatting into a buffer, with C99 vsnprintf's contract: at
// most size - 1 characters and a terminating NUL are written, and the result
// is the length the whole text needs (negative for a conversion it does not
// know, such as floating point). It covers what the code formats: integers of
// every length with flags, width and precision, characters, texts, pointers.
#include <cstdarg>
#include <cstddef>

namespace zh {

int FormatV(char* out, size_t size, const char* format, va_list args);

}  // namespace zh
