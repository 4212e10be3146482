#include "common/text.h"
#include "files/user_file_win.h"
#include "report/storage/owner_slots.h"
#include "win/scoped_win.h"

namespace dovaze {

struct OwnerSlots::File {
  zh::win::Handle handle;
};

namespace {

OVERLAPPED At(int slot) {
  OVERLAPPED at{};
  at.Offset = DWORD(slot);
  return at;
}

}  // namespace

OwnerSlots::OwnerSlots(const std::string& path) : file_(std::make_unique<File>()) {
  // Beside the database in the user's folder: the same link checks as the store's files.
  file_->handle.reset(zh::userfile::OpenFile(zh::Utf8ToWide(path), GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             zh::userfile::Disposition::kOpenAlways,
                                             zh::userfile::Channel::kClientLog));
}

// Unlocked before the file closes: a lock left to the close may linger.
OwnerSlots::~OwnerSlots() { Release(); }

bool OwnerSlots::ok() const { return bool(file_->handle); }

// The file is shared for deletion, so its name may be gone while it is open.
bool OwnerSlots::Moved() {
  if (!ok()) return false;
  FILE_STANDARD_INFO info{};
  return GetFileInformationByHandleEx(file_->handle.get(), FileStandardInfo, &info, sizeof info) &&
         info.DeletePending;
}

bool OwnerSlots::TryLock(int slot) {
  OVERLAPPED at = At(slot);
  return LockFileEx(file_->handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                    0, &at) != 0;
}

void OwnerSlots::Unlock(int slot) {
  OVERLAPPED at = At(slot);
  UnlockFileEx(file_->handle.get(), 0, 1, 0, &at);
}

}  // namespace dovaze
