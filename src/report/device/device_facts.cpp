/*
 * Picks one network adapter from a list and turns raw disk texts into readable ones, working on
 * the values passed in and keeping nothing between calls. Adapters arrive already ranked, and
 * ChooseAdapterAddress lets their order settle ties. Disk texts come either as identify words,
 * through AtaText, or as descriptor strings, through StorageText, whose cleaned serial
 * AcceptStorageSerial can then judge.
 */
#include "report/device/device_facts.h"

#include <cctype>

namespace ZUZedOZ {

int AdapterRank(std::optional<uint32_t> media_subtype, std::optional<std::string> pnp_id) {
  // One missing fact is enough for the worst rank, so later lines may dereference both.
  if (!media_subtype || !pnp_id) return 3;
  if (*media_subtype == 1 && pnp_id->rfind("PCI", 0) == 0) return 0;
  if (*media_subtype == 2) return 1;
  if (*media_subtype == 1) return 2;
  return 3;
}

std::string AddressText(const uint8_t (&address)[6]) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : address) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

std::optional<std::string> ChooseAdapterAddress(const std::vector<AdapterCandidate>& adapters) {
  if (adapters.empty()) return std::nullopt;
  const AdapterCandidate* held = &adapters.front();
  for (size_t i = 1; i < adapters.size(); ++i) {
    const AdapterCandidate& a = adapters[i];
    // The first entry is held whatever its type; later ones need an accepted type and a strictly
    // better rank. Ranks 3, 0, 0 select the second entry.
    if ((a.type == kAdapterEthernet || a.type == kAdapterPpp) && a.rank < held->rank) held = &a;
  }
  bool zero = true;
  for (uint8_t b : held->address) zero = zero && b == 0;
  if (zero) return std::nullopt;
  return AddressText(held->address);
}

std::string AtaText(const uint16_t* words, int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) {
    // The word 0x4142 gives "AB" on a machine of either byte order.
    text += char(words[i] >> 8);
    text += char(words[i] & 0xFF);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

namespace {

int Hex(char c) {
  // A space counts as digit zero: "5 " decodes to 0x50, the letter P.
  if (c == ' ') return 0;
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> HexDecoded(std::string_view raw) {
  if (raw.empty() || raw.size() % 2) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < raw.size(); i += 2) {
    int hi = Hex(raw[i]), lo = Hex(raw[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    int c = hi << 4 | lo;
    // One unprintable byte rejects the whole text, and StorageText then keeps the raw form.
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    out += char(c);
  }
  return out;
}

std::string Trimmed(std::string s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string StorageText(std::string_view raw, bool is_serial) {
  std::string text(raw);
  if (auto decoded = HexDecoded(raw)) {
    text = *decoded;
    // Swapping comes before trimming, because the pairs count from the first decoded character:
    // "32314241" decodes to "21BA" and becomes "12AB". An odd last character stays in place.
    if (is_serial)
      for (size_t i = 0; i + 1 < text.size(); i += 2) std::swap(text[i], text[i + 1]);
  }
  return Trimmed(text);
}

bool AcceptStorageSerial(std::string_view serial) {
  // The cast keeps negative char values out of isalnum, which is undefined for them. An index past
  // the end counts as no match.
  auto alnum = [&](size_t i) { return i < serial.size() && std::isalnum(uint8_t(serial[i])); };
  return alnum(0) || alnum(19);
}

}  // namespace ZUZedOZ
