/*
 * Formats text in a single pass over the format string: FormatV parses each conversion into a
 * Spec, fetches the argument with the type its length asks for, and passes digits or text on to be
 * laid out with padding and prefix. Everything goes through one Sink, which counts all characters
 * but stores only those that fit, so cutting off needs no care elsewhere.
 */
#include "common/format.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

namespace zh {

namespace {

// With size 8 and 12 characters put, 7 are stored, Finish sets the NUL at index 7 and returns 12.
// With size 0 the buffer is never touched, so it may be null.
class Sink {
 public:
  Sink(char* out, size_t size) : out_(out), size_(size) {}
  void Put(char c) {
    if (size_ != 0 && n_ < size_ - 1) out_[n_] = c;
    ++n_;
  }
  void Put(const char* s, size_t len) {
    for (size_t i = 0; i < len; ++i) Put(s[i]);
  }
  void Pad(char c, int count) {
    for (; count > 0; --count) Put(c);
  }
  int Finish() {
    if (size_ != 0) out_[n_ < size_ ? n_ : size_ - 1] = '\0';
    return static_cast<int>(n_);
  }

 private:
  char* out_;
  size_t size_;
  size_t n_ = 0;
};

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  // Negative means not given, which differs from 0.
  int precision = -1;
};

// The order is spaces, prefix, zero fill, precision zeros, body, then spaces if left-aligned. A
// negative pad prints nothing. Left alignment and a precision each switch the zero flag off: 42
// gives +0042 with %+05d, but three spaces and 00042 with %8.5d.
void PutField(Sink& sink, const Spec& spec, const char* prefix, const char* body, size_t len,
              int zeros) {
  const size_t prefix_len = std::strlen(prefix);
  const int pad = spec.width - static_cast<int>(prefix_len + len) - zeros;
  if (!spec.left && !(spec.zero && spec.precision < 0)) sink.Pad(' ', pad);
  sink.Put(prefix, prefix_len);
  if (!spec.left && spec.zero && spec.precision < 0) sink.Pad('0', pad);
  sink.Pad('0', zeros);
  sink.Put(body, len);
  if (spec.left) sink.Pad(' ', pad);
}

void PutInteger(Sink& sink, const Spec& spec, uint64_t magnitude, bool negative, char conv) {
  const unsigned base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X' || conv == 'p') ? 16 : 10;
  const char* digits = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  // A 64-bit value needs at most 22 digits, in octal; they are filled from the back, lowest digit
  // first.
  char buf[24];
  size_t len = 0;
  char* end = buf + sizeof buf;
  for (uint64_t v = magnitude; v != 0; v /= base) *--end = digits[v % base], ++len;
  // A zero precision prints no digits for zero.
  if (magnitude == 0 && spec.precision != 0) *--end = '0', len = 1;
  int zeros = spec.precision > static_cast<int>(len) ? spec.precision - static_cast<int>(len) : 0;
  const char* prefix = "";
  if (conv == 'd' || conv == 'i') {
    prefix = negative ? "-" : spec.plus ? "+" : spec.space ? " " : "";
  } else if (conv == 'p' || (spec.alt && magnitude != 0 && base == 16)) {
    prefix = conv == 'X' ? "0X" : "0x";
  } else if (spec.alt && base == 8 && zeros == 0 && (len == 0 || *end != '0')) {
    // The octal # form promises a leading zero: 8 becomes 010. Precision zeros or a plain 0
    // already supply it, and %#.0o of 0 prints 0 rather than nothing.
    zeros = 1;
  }
  PutField(sink, spec, prefix, end, len, zeros);
}

}  // namespace

int FormatV(char* out, size_t size, const char* format, va_list args) {
  Sink sink(out, size);
  bool unknown = false;
  for (const char* f = format; *f; ++f) {
    if (*f != '%') {
      sink.Put(*f);
      continue;
    }
    Spec spec;
    for (;; ++f) {
      const char c = f[1];
      if (c == '-')
        spec.left = true;
      else if (c == '+')
        spec.plus = true;
      else if (c == ' ')
        spec.space = true;
      else if (c == '#')
        spec.alt = true;
      else if (c == '0')
        spec.zero = true;
      else
        break;
    }
    // The flag loop looked one character ahead of f; this moves f onto the first character that is
    // no flag.
    ++f;
    if (*f == '*') {
      spec.width = va_arg(args, int);
      // A negative width argument means left alignment: -6 acts as the minus flag with width 6.
      if (spec.width < 0) spec.left = true, spec.width = -spec.width;
      ++f;
    } else {
      for (; *f >= '0' && *f <= '9'; ++f) spec.width = spec.width * 10 + (*f - '0');
    }
    if (*f == '.') {
      ++f;
      spec.precision = 0;
      if (*f == '*') {
        // A negative value here counts as no precision.
        spec.precision = va_arg(args, int);
        ++f;
      } else {
        for (; *f >= '0' && *f <= '9'; ++f) spec.precision = spec.precision * 10 + (*f - '0');
      }
    }
    // Lengths: 0 int, 1 long, 2 long long / intmax_t, 3 size_t / ptrdiff_t;
    // char and short arrive promoted to int.
    int length = 0;
    bool narrow = false;
    for (;; ++f) {
      if (*f == 'h')
        narrow = true;
      else if (*f == 'l')
        ++length;
      else if (*f == 'j')
        length = 2;
      else if (*f == 'z' || *f == 't')
        length = 3;
      else
        break;
    }
    const char conv = *f;
    switch (conv) {
      case 'd':
      case 'i': {
        int64_t v = length == 0   ? va_arg(args, int)
                    : length == 1 ? va_arg(args, long)
                    : length == 2 ? va_arg(args, long long)
                                  : static_cast<int64_t>(va_arg(args, ptrdiff_t));
        // The argument was passed as int, so it is cut back to its own type: 300 with %hhd prints
        // 44.
        if (narrow)
          v = f[-1] == 'h' && f[-2] == 'h' ? static_cast<signed char>(v) : static_cast<short>(v);
        const bool negative = v < 0;
        // Negating as unsigned keeps the lowest int64_t value defined, as its magnitude does not
        // fit int64_t.
        PutInteger(sink, spec, negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v),
                   negative, conv);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        uint64_t v = length == 0   ? va_arg(args, unsigned)
                     : length == 1 ? va_arg(args, unsigned long)
                     : length == 2 ? va_arg(args, unsigned long long)
                                   : static_cast<uint64_t>(va_arg(args, size_t));
        if (narrow)
          v = f[-1] == 'h' && f[-2] == 'h' ? static_cast<unsigned char>(v)
                                           : static_cast<unsigned short>(v);
        PutInteger(sink, spec, v, false, conv);
        break;
      }
      case 'p': {
        Spec p = spec;
        p.precision = -1;
        PutInteger(sink, p, reinterpret_cast<uintptr_t>(va_arg(args, void*)), false, 'p');
        break;
      }
      case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        PutField(sink, spec, "", &c, 1, 0);
        break;
      }
      case 's': {
        if (length == 1) {
          // Wide text: ASCII as it is, anything else as '?'.
          const wchar_t* w = va_arg(args, const wchar_t*);
          if (!w) w = L"(null)";
          // The whole length is taken before the precision cuts it, so wide text must be
          // terminated even with a precision.
          size_t len = std::wcslen(w);
          if (spec.precision >= 0 && len > static_cast<size_t>(spec.precision))
            len = spec.precision;
          const int fill = spec.width - static_cast<int>(len);
          if (!spec.left) sink.Pad(' ', fill);
          for (size_t i = 0; i < len; ++i) sink.Put(w[i] < 0x80 ? static_cast<char>(w[i]) : '?');
          if (spec.left) sink.Pad(' ', fill);
          break;
        }
        const char* s = va_arg(args, const char*);
        if (!s) s = "(null)";
        // With a precision the scan stops there, so the text need not be terminated: %.3s reads at
        // most 3 bytes.
        size_t len = 0;
        while (s[len] && (spec.precision < 0 || len < static_cast<size_t>(spec.precision))) ++len;
        Spec text = spec;
        text.precision = -1;
        // Texts are padded with spaces even under the zero flag.
        text.zero = false;
        PutField(sink, text, "", s, len, 0);
        break;
      }
      case '%':
        sink.Put('%');
        break;
      default:
        // Floating point and the rest: nothing the code formats. Stop here;
        // the argument list cannot be followed past an unknown conversion.
        unknown = true;
        break;
    }
    // A % at the very end also counts as unknown; leaving here keeps ++f from passing the NUL.
    if (unknown || conv == '\0') break;
  }
  // Runs after an unknown conversion too, so the text before it is left terminated.
  const int n = sink.Finish();
  return unknown ? -1 : n;
}

}  // namespace zh
