#pragma once
// Which live process holds which stored rows. Each running transport holds
// one slot, an exclusive lock on one byte of a lock file beside the
// database; a slot whose byte nobody holds belongs to no live process. The
// operating system drops the lock when its process ends, however it ends.
#include <cstdint>
#include <memory>
#include <string>

namespace dovaze {

inline constexpr int kOwnerSlots = 64;

class OwnerSlots {
 public:
  // path: the lock file (UTF-8), created when missing.
  explicit OwnerSlots(const std::string& path);
  ~OwnerSlots();
  OwnerSlots(const OwnerSlots&) = delete;
  OwnerSlots& operator=(const OwnerSlots&) = delete;

  bool ok() const;
  // Takes the first slot no process holds; -1 when none could be taken.
  int Claim();
  // Whether another live process holds the slot (never true for one's own).
  bool HeldByOther(int slot);
  // Gives the claimed slot back; the file stays open for a later Claim.
  void Release();
  // Whether the open file is no longer the one its name leads to (deleted
  // or replaced): its locks then mean nothing to other processes.
  bool Moved();

 private:
  // Tries to lock the slot's byte without waiting.
  bool TryLock(int slot);
  void Unlock(int slot);

  struct File;  // the platform's open lock file
  std::unique_ptr<File> file_;
  int claimed_ = -1;
};

}  // namespace dovaze
