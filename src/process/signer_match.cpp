/*
 * Supplies the build's publisher name and compares a signer with it.
 */
#include "process/signer_match.h"

#include "build_settings.h"

namespace zh {

std::wstring PublisherName() {
  std::wstring out;
  for (const char16_t* p = settings::kPublisherName; *p; ++p) out += static_cast<wchar_t>(*p);
  return out;
}

bool PublisherAccepted(std::wstring_view signer, std::wstring_view publisher) {
  // Without the empty test, two empty names would match.
  return !signer.empty() && signer == publisher;
}

}  // namespace zh
