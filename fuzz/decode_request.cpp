// The answering side's request decoder over arbitrary frames.
#include <cstddef>
#include <cstdint>
#include <string>

#include "report/service/service_side.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dovaze::DecodedRequest request;
  std::string error;
  dovaze::DecodeRequestFrame({reinterpret_cast<const char*>(data), size}, request, &error);
  return 0;
}
