/*
 * Gives all callers of GetDeviceId one shared id: the thread that moves g_state from kNotComputed
 * to kComputing fills g_id, and the others yield until that state is left before copying it.
 */
#include "report/device/seq_id_generator.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "report/device/device_facts.h"

namespace ZUZedOZ {

namespace {
constexpr uint8_t kNotComputed = 0, kComputing = 255, kReady = 1;
std::atomic<uint8_t> g_state{kNotComputed};
uint8_t g_id[16];
std::atomic<int> g_computations{0};
}  // namespace

int DeviceIdComputations() { return g_computations; }

bool CSeqIDGenerator::GetDeviceId(uint8_t (&id)[16]) {
  uint8_t expected = kNotComputed;
  if (g_state.compare_exchange_strong(expected, kComputing)) {
    ComputeDeviceId(g_id);
    // Set only after g_id is filled, so a thread that sees kReady copies a complete id.
    g_state.exchange(kReady);
  } else {
    while (g_state.load() == kComputing) std::this_thread::yield();
  }
  std::memcpy(id, g_id, sizeof id);
  return true;
}

void CSeqIDGenerator::ComputeDeviceId(uint8_t (&id)[16]) {
  ++g_computations;
  ComputeIdWithProfile(ReadComponents(), ProfilePath(), id);
}

}  // namespace ZUZedOZ
