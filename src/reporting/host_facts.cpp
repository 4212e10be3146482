/*
 * Pure conversions from raw machine facts to report text and numbers, with no system calls, so
 * they run on made-up input. The Windows readers fetch the bytes and hand them here; a fact that
 * cannot be used becomes an empty string or kModelOther.
 */
#include "reporting/host_facts.h"

#include <cstdio>
#include <cstring>

namespace zh {

uint32_t OsVersionNumber(uint32_t major, uint32_t minor, uint32_t servicePackMajor) {
  // Windows 7 SP1 (6, 1, 1) gives 1006 * 10000 + 100 + 1 = 10060101.
  return (major + 1000) * 10000 + minor * 100 + servicePackMajor;
}

int ModelClass(std::wstring_view productCode) {
  // Order matters: a code naming both a ThinkPad and a model number is a
  // ThinkPad.
  static constexpr std::wstring_view kTable[] = {L"ThinkPad", L"G490", L"G510", L"Y430",
                                                 L"UnKnown"};
  // The index is the class, so the table order is fixed; the last entry sits at 4, the same value
  // as kModelOther.
  for (int i = 0; i < static_cast<int>(std::size(kTable)); ++i)
    if (productCode.find(kTable[i]) != std::wstring_view::npos) return i;
  return kModelOther;
}

std::string SerialFromDescriptor(const std::vector<unsigned char>& descriptor, uint32_t offset) {
  if (offset == 0 || offset >= descriptor.size()) return {};
  const auto* begin = descriptor.data() + offset;
  const auto* nul =
      static_cast<const unsigned char*>(std::memchr(begin, 0, descriptor.size() - offset));
  if (!nul) return {};
  return std::string(reinterpret_cast<const char*>(begin), static_cast<size_t>(nul - begin));
}

std::string AdapterText(const std::vector<AdapterFacts>& adapters) {
  std::string out;
  for (const AdapterFacts& a : adapters) {
    if (a.firstIpv4 == "0.0.0.0") continue;
    // Six pairs of digits and five dashes make 17 characters, plus the NUL.
    char text[18];
    std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", a.address[0], a.address[1],
                  a.address[2], a.address[3], a.address[4], a.address[5]);
    out += text;
  }
  return out;
}

}  // namespace zh
