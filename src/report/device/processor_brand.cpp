/*
 * Reads the processor's brand text through CPUID, giving nothing when those leaves are not offered
 * or the text is empty.
 */
#include <cpuid.h>

#include <cstring>

#include "report/device/device_facts.h"

namespace ZUZedOZ {

std::optional<std::string> ProcessorBrand() {
  unsigned regs[12] = {};
  unsigned top = __get_cpuid_max(0x80000000u, nullptr);
  if (top < 0x80000004u) return std::nullopt;
  for (unsigned leaf = 0; leaf < 3; ++leaf)
    __get_cpuid(0x80000002u + leaf, &regs[leaf * 4], &regs[leaf * 4 + 1], &regs[leaf * 4 + 2],
                &regs[leaf * 4 + 3]);
  // One byte longer than the 48 copied, so a text filling all twelve registers still ends in a
  // NUL.
  char brand[49] = {};
  std::memcpy(brand, regs, 48);
  std::string text(brand);  // up to the first NUL; leading spaces kept
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace ZUZedOZ
