#pragma once
// Facts about the machine used by the report fields and the install-start
// audio tweak. The readers never fail outward: they give the documented
// fallback value instead.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zh {

// Model classes of the firmware product code; kModelOther also means the code
// could not be read.
inline constexpr int kModelThinkPad = 0;
inline constexpr int kModelOther = 4;

// (major + 1000) * 10000 + minor * 100 + service-pack major; the build number
// never takes part.
uint32_t OsVersionNumber(uint32_t major, uint32_t minor, uint32_t servicePackMajor);

// First entry of the product-code table found in `productCode`
// (case-sensitive); kModelOther when none matches.
int ModelClass(std::wstring_view productCode);

// The serial text of a storage device descriptor: the NUL-terminated bytes at
// `offset` inside `descriptor`; empty for offset 0, an offset outside the
// bytes, or no NUL before the end.
std::string SerialFromDescriptor(const std::vector<unsigned char>& descriptor, uint32_t offset);

struct AdapterFacts {
  std::array<unsigned char, 6> address{};
  std::string firstIpv4;  // "0.0.0.0" when the adapter has none
};

// "xx-xx-xx-xx-xx-xx" of every adapter that has an IPv4 address, in order,
// with no separator between adapters.
std::string AdapterText(const std::vector<AdapterFacts>& adapters);

// Readers of the running machine (Windows build only).
uint32_t ReadOsVersionNumber();
int ReadModelClass();
std::string ReadDiskSerial();
std::string ReadAdapterText();

}  // namespace zh
