#pragma once
// The rules that keep a device id stable across runs and hardware changes:
// which hardware facts form the id and when a stored profile still holds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ZUZedOZ {

struct Components {
  std::string adapter;              // 12 hex digits; always present
  std::optional<std::string> disk;  // serial + model + revision
  std::optional<std::string> processor;
};

struct ComponentDigests {
  std::string adapter, disk, processor;  // empty for an unavailable one
};
ComponentDigests DigestsOf(const Components& c);
int AvailableCount(const Components& c);

struct StoredProfile {
  std::string config1, config2, config3, config4;
  int config5 = 0;
};

// A profile this client writes is under 200 bytes; a file longer than this is
// damaged, and only this much of any file is read.
inline constexpr size_t kProfileLimit = 4096;

// The section "Profile" of an INI text; nothing when the text has none.
std::optional<StoredProfile> ParseProfile(std::string_view text);
std::string FormatProfile(const std::string& id_hex, const ComponentDigests& digests);

struct ProfileCheck {
  bool valid = false;
  bool migrate = false;  // the processor brand joins the id text
  uint8_t id[16] = {};   // from config1 when valid
};
ProfileCheck CheckProfile(const StoredProfile& profile, const Components& components);

// The text whose digest is the id.
std::string IdText(const Components& c, bool migrate);

// The id for these components given the profile file at path (empty path: no
// profile). Reads and rewrites the file as the rules say.
void ComputeIdWithProfile(const Components& components, const std::string& path, uint8_t (&id)[16]);

}  // namespace ZUZedOZ
