#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/user_file.h"
#include "report/storage/owner_slots.h"

namespace dovaze {

struct OwnerSlots::File {
  // Beside the database in the user's folder: the same link checks as the
  // store's files (O_NOFOLLOW: the name itself is never followed).
  explicit File(const std::string& path)
      : path(path),
        fd(zh::userfile::NarrowPathFit(path, zh::userfile::Channel::kClientLog)
               ? ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666)
               : -1) {}
  ~File() {
    if (fd >= 0) ::close(fd);
  }
  std::string path;
  int fd;
};

namespace {

// Open-file-description locks: unlike classic record locks they conflict
// within one process too and are not dropped when some other descriptor of
// the file is closed.
bool SetLock(int fd, int slot, short type) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = slot;
  l.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

}  // namespace

OwnerSlots::OwnerSlots(const std::string& path) : file_(std::make_unique<File>(path)) {}
// Unlocked before the file closes: a lock left to the close may linger.
OwnerSlots::~OwnerSlots() { Release(); }

bool OwnerSlots::ok() const { return file_->fd >= 0; }

bool OwnerSlots::Moved() {
  if (!ok()) return false;
  struct stat open {
  }, named{};
  if (::fstat(file_->fd, &open) != 0) return true;
  if (::lstat(file_->path.c_str(), &named) != 0) return true;
  return open.st_dev != named.st_dev || open.st_ino != named.st_ino;
}

bool OwnerSlots::TryLock(int slot) { return SetLock(file_->fd, slot, F_WRLCK); }

void OwnerSlots::Unlock(int slot) { SetLock(file_->fd, slot, F_UNLCK); }

}  // namespace dovaze
