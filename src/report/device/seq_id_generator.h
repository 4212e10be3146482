#pragma once
// The 16-byte device id: computed once per process, remembered in the
// profile file so that it survives some hardware changes.
#include <cstdint>

namespace ZUZedOZ {

class CSeqIDGenerator {
 public:
  virtual ~CSeqIDGenerator() = default;
  // Always true; the first caller computes, callers arriving meanwhile wait.
  bool GetDeviceId(uint8_t (&id)[16]);
  void ComputeDeviceId(uint8_t (&id)[16]);
};

// How many times this process computed the id (tests check it stays 1).
int DeviceIdComputations();

}  // namespace ZUZedOZ
