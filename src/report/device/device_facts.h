#pragma once
// Hardware facts behind the device id, read from this platform, and the
// choices among them that do not depend on the platform.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/device/device_profile.h"

namespace ZUZedOZ {

Components ReadComponents();
// Folder of the profile file ("" when there is none); created when missing.
std::string ProfileFolder();
std::string ProfilePath();  // "" when there is no folder

inline constexpr uint8_t kFallbackAddress[6] = {0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F};
inline constexpr unsigned kAdapterEthernet = 6;
inline constexpr unsigned kAdapterPpp = 23;

struct AdapterCandidate {
  uint8_t address[6];
  unsigned type;
  int rank;  // 0 best .. 3
};

// Rank from the adapter's network-class entry: media subtype and PnP id.
int AdapterRank(std::optional<uint32_t> media_subtype, std::optional<std::string> pnp_id);
// The address chosen from the list; nothing when none is usable (all zero).
std::optional<std::string> ChooseAdapterAddress(const std::vector<AdapterCandidate>& adapters);
std::string AddressText(const uint8_t (&address)[6]);

// ATA identify words [first, last] as text: high byte first, trailing spaces cut.
std::string AtaText(const uint16_t* words, int first, int last);
// A storage descriptor text, hex-decoded when written as hex pairs of
// printable characters; the serial's pairs then swapped; white space trimmed.
std::string StorageText(std::string_view raw, bool is_serial);
bool AcceptStorageSerial(std::string_view serial);

// The processor brand from CPUID, or nothing when empty.
std::optional<std::string> ProcessorBrand();

}  // namespace ZUZedOZ
