#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace dovaze {

struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};

// From the system's GUID generator; nothing when it fails.
std::optional<Guid> NewGuid();

// 36 upper-case hexadecimal characters in the usual groups.
std::string FormatGuid(const Guid& guid);

// A new GUID as text, or empty text when none could be made.
std::string MakeUuidText();

}  // namespace dovaze
