// FormatV against the C library's vsnprintf (natively glibc's; in the Windows
// program the C library's entry points are FormatV itself, so there the
// literal expectations are what counts).
#include "common/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// FormatV returns the length of the whole text, even when the buffer cut it. The string is built
// from that length, so a test's text has to stay under 256 characters.
std::string Ours(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char buf[256];
  const int n = zh::FormatV(buf, sizeof buf, format, args);
  va_end(args);
  return n < 0 ? "<error>" : std::string(buf, static_cast<size_t>(n));
}

std::string Library(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char buf[256];
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return n < 0 ? "<error>" : std::string(buf, static_cast<size_t>(n));
}

// The arguments are evaluated three times, twice for Ours and once for Library, so they must have
// no side effects.
#define EXPECT_FORMAT(expected, ...)                    \
  do {                                                  \
    EXPECT_EQ(Ours(__VA_ARGS__), expected);             \
    EXPECT_EQ(Library(__VA_ARGS__), Ours(__VA_ARGS__)); \
  } while (0)

TEST(Format, IntegersWithFlagsWidthAndPrecision) {
  EXPECT_FORMAT("42", "%d", 42);
  EXPECT_FORMAT("-42", "%i", -42);
  EXPECT_FORMAT("-2147483648", "%d", INT32_MIN);
  EXPECT_FORMAT("4294967295", "%u", 0xFFFFFFFFu);
  EXPECT_FORMAT("-9223372036854775808", "%lld", static_cast<long long>(INT64_MIN));
  EXPECT_FORMAT("18446744073709551615", "%llu", 0xFFFFFFFFFFFFFFFFull);
  EXPECT_FORMAT("123456789", "%zu", static_cast<size_t>(123456789));
  EXPECT_FORMAT("-5", "%td", static_cast<ptrdiff_t>(-5));
  // Variadic arguments arrive as int, and hh and h narrow them again: 255 is -1 as a signed char
  // and 255 as an unsigned one.
  EXPECT_FORMAT("-1 255 -1 65535", "%hhd %hhu %hd %hu", 255, 255, 65535, 65535);
  EXPECT_FORMAT("7 -7", "%ld %ld", 7L, -7L);
  EXPECT_FORMAT("0a-0A-ff", "%02x-%02X-%02x", 10, 10, 255);
  EXPECT_FORMAT("0x1f 0X1F 0", "%#x %#X %#x", 31, 31, 0);
  // As C has it; mingw's own printf (the Windows test program's library)
  // leaves the last one empty, so it is no reference here.
  EXPECT_EQ(Ours("%#o %#o %#.0o", 15, 0, 0), "017 0 0");
  EXPECT_FORMAT("00000abc", "%08lx", 0xABCul);
  EXPECT_FORMAT("2026/01/05 07:08:09.045", "%04d/%02d/%02d %02d:%02d:%02d.%03d", 2026, 1, 5, 7, 8,
                9, 45);
  EXPECT_FORMAT("   42|42   |+42| 42|-0042|00042", "%5d|%-5d|%+d|% d|%05d|%.5d", 42, 42, 42, 42,
                -42, 42);
  // Precision sets the least number of digits, width the whole field: 42 becomes "042" and is then
  // padded to five.
  EXPECT_FORMAT("  042|", "%5.3d|", 42);
  // Zero with precision 0 has no digits at all, so just the three spaces of the width remain.
  EXPECT_FORMAT("|   |", "|%3.0d|", 0);
  EXPECT_FORMAT("   42|42   ", "%*d|%-*d", 5, 42, 5, 42);
  // A negative width taken from the arguments means left-aligned, with 5 as the width.
  EXPECT_FORMAT("42   |", "%*d|", -5, 42);
  EXPECT_FORMAT("00042", "%.*d", 5, 42);
}

TEST(Format, TextsCharactersAndPercent) {
  EXPECT_FORMAT("a text", "a %s", "text");
  EXPECT_FORMAT("[  abc][abc  ][ab]", "[%5s][%-5s][%.2s]", "abc", "abc", "abc");
  EXPECT_FORMAT("[ab]", "[%.*s]", 2, "abcdef");
  EXPECT_FORMAT(" [tid=7][info][file.cpp:Fn@:12] ", " [tid=%d][%s][%s:%s@:%d] ", 7, "info",
                "file.cpp", "Fn", 12);
  EXPECT_FORMAT("x|  y|z  ", "%c|%3c|%-3c", 'x', 'y', 'z');
  EXPECT_FORMAT("100%", "%d%%", 100);
  EXPECT_FORMAT("", "%s", "");
  EXPECT_EQ(Ours("%ls|%4ls", L"wide", L"ab"), "wide|  ab");
}

TEST(Format, TruncatesLikeSnprintfAndReportsTheWholeLength) {
  char buf[6] = "XXXXX";
  va_list none{};
  (void)none;
  auto run = [&](size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = zh::FormatV(buf, size, format, args);
    va_end(args);
    return n;
  };
  // "abcdef-12" has 9 characters, and 9 is returned although the buffer takes five and the NUL.
  EXPECT_EQ(run(sizeof buf, "%s-%d", "abcdef", 12), 9);
  EXPECT_STREQ(buf, "abcde");
  // Size 1 has room for the NUL alone.
  EXPECT_EQ(run(1, "%d", 123), 3);
  EXPECT_STREQ(buf, "");
  // The marker shows that size 0 writes nothing, not even a NUL, while the length is still
  // reported.
  buf[0] = 'Q';
  EXPECT_EQ(run(0, "%d", 123), 3);
  EXPECT_EQ(buf[0], 'Q');
}

TEST(Format, UnknownConversionIsAnErrorNotAWrongText) {
  EXPECT_EQ(Ours("%f", 1.5), "<error>");
  // The bad conversion comes after a good one: the call as a whole must fail, not return the part
  // already formatted.
  EXPECT_EQ(Ours("%d %g", 1, 2.0), "<error>");
}

}  // namespace
