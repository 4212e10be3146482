/*
 * Hands out slots by trying their locks in ascending order, with claimed_ remembering the one
 * held, or -1.
 */
#include "report/storage/owner_slots.h"

namespace dovaze {

int OwnerSlots::Claim() {
  if (!ok()) return -1;
  if (claimed_ >= 0) return claimed_;
  for (int slot = 0; slot < kOwnerSlots; ++slot) {
    if (TryLock(slot)) return claimed_ = slot;
  }
  return -1;
}

void OwnerSlots::Release() {
  if (!ok() || claimed_ < 0) return;
  Unlock(claimed_);
  claimed_ = -1;
}

bool OwnerSlots::HeldByOther(int slot) {
  // One's own slot is answered before the probe, whose Unlock could otherwise give up the claim.
  if (!ok() || slot < 0 || slot >= kOwnerSlots || slot == claimed_) return false;
  if (!TryLock(slot)) return true;
  Unlock(slot);
  return false;
}

}  // namespace dovaze
