/*
 * Maps raw wait codes and script time-outs to plain values, without calling the system.
 */
#include "process/proc_wait.h"

namespace zh::proc {

int HandlesWaitResult(uint32_t raw) {
  switch (raw) {
    case kWaitObject0:
    case kWaitAbandoned0:
      return 1;
    case kWaitObject0 + 1:
      return 2;
    case kWaitTimeout:
      return 3;
    default:
      return 4;
  }
}

uint32_t TimeoutMs(int32_t seconds) {
  if (seconds == -1) return kInfinite;
  // Converted before multiplying, so large or negative counts wrap modulo 2^32: -2 gives
  // 4294965296.
  return static_cast<uint32_t>(seconds) * 1000u;
}

bool InstanceWaitEnded(uint32_t raw) { return raw == kWaitObject0 || raw == kWaitAbandoned0; }

}  // namespace zh::proc
