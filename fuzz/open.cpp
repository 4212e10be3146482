// Open over arbitrary bodies; what opens must seal and open back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "report/wire/sealing/sealing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dovaze::ByteString plain;
  if (!dovaze::Open({reinterpret_cast<const char*>(data), size}, plain)) return 0;
  dovaze::ByteString sealed, back;
  if (!dovaze::Seal(plain.view(), sealed) || !dovaze::Open(sealed.view(), back)) std::abort();
  if (back.view() != plain.view()) std::abort();
  return 0;
}
