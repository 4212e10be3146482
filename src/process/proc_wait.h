#pragma once
// Pure decisions of the instance waits: how raw wait results and script
// time-outs are read. The constants are the system's wait codes.
#include <cstdint>

namespace zh::proc {

inline constexpr uint32_t kWaitObject0 = 0x0;
inline constexpr uint32_t kWaitAbandoned0 = 0x80;
inline constexpr uint32_t kWaitTimeout = 0x102;
inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

// WaitForMultipleHandles waits on {mutex, event}: "1" mutex signalled or
// abandoned, "2" event signalled, "3" time-out, "4" anything else.
int HandlesWaitResult(uint32_t raw);

// -1 is no limit; any other count of seconds becomes milliseconds, computed as
// an unsigned 32-bit count.
uint32_t TimeoutMs(int32_t seconds);

// A single running-instance mutex ended the wait when it was released or
// abandoned.
bool InstanceWaitEnded(uint32_t raw);

}  // namespace zh::proc
