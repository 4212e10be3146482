/*
 * Turns hex text into raw bytes and back for tests, and cuts messages to the length at which error
 * texts are kept.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace wire_test {

// "0A 1b" -> bytes; spaces ignored.
inline std::string Hex(std::string_view text) {
  std::string out;
  int high = -1;
  for (char c : text) {
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      // The first digit of a pair is the high half: '1' then 'b' gives 1 << 4 | 11 = 0x1B.
      out.push_back(static_cast<char>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

inline std::string ToHex(std::string_view bytes) {
  std::string out;
  char b[4];
  // Unsigned, since a negative char would widen to FFFFFFxx and not fit the two digits.
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

// Error texts are kept to 31 characters.
inline std::string Stored(std::string_view message) { return std::string(message.substr(0, 31)); }

}  // namespace wire_test
