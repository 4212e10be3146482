// ParseDovazeResponse over arbitrary answers: a failure leaves the code alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "report/wire/dovaze_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t code = 12345;
  if (!dovaze::ParseDovazeResponse({reinterpret_cast<const char*>(data), size}, code)) {
    if (code != 12345) std::abort();
  } else if (code < -128 || code > 127) {
    std::abort();
  }
  return 0;
}
