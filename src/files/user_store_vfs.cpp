// A thin layer over SQLite's own file layer: every file a store opens (the
// database, its journal, its shared-memory index, on whichever thread SQLite
// opens them) is first walked and made through the user-folder layer, held
// while SQLite opens it by name, and checked again on the opened file.
#include <sqlite3.h>

#include <cstddef>
#include <mutex>

#include "common/text.h"
#include "files/user_file.h"

namespace zh::userfile {
namespace {

// SQLite calls the layer from its own frames, which have no unwind tables:
// no exception may leave a callback (it would end the process). One that
// would (no memory for a name) fails the call with an SQLite error instead.
template <typename Body>
int Guarded(int failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs{};

// Kept after SQLite's own file object: the methods it came with and the
// name, for the shared-memory index that SQLite opens later on its own.
struct Extra {
  const sqlite3_io_methods* real = nullptr;
  const char* name = nullptr;
  bool indexChecked = false;
};

size_t ExtraOffset() {
  const size_t align = alignof(std::max_align_t);
  return (size_t(g_real->szOsFile) + align - 1) / align * align;
}

Extra& ExtraOf(sqlite3_file* file) {
  return *reinterpret_cast<Extra*>(reinterpret_cast<char*>(file) + ExtraOffset());
}

int Mapped(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
  Extra& extra = ExtraOf(file);
  if (extra.indexChecked) return extra.real->xShmMap(file, page, size, extend, out);
  // SQLite opens "-shm" by name inside this call, past the layer's xOpen.
  StoreFileHold hold;
  const std::wstring index = Utf8ToWide(std::string(extra.name) + "-shm");
  if (hold.Take(index, true, Channel::kClientLog) != Refusal::kNone) return SQLITE_IOERR_SHMOPEN;
  const int rc = extra.real->xShmMap(file, page, size, extend, out);
  extra.indexChecked = rc == SQLITE_OK;
  return rc;
}

// SQLite grows the index with a size change alone, which leaves a hole where
// the file system allows one (Wine's files); the first write through the
// mapping into a hole on a full disk then ends the process. So the region is
// asked for without growing first, and when it is not there yet, its bytes are
// written for real before SQLite maps it.
int ShmMapChecked(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
  int rc = Mapped(file, page, size, 0, out);
  if (rc != SQLITE_OK || *out || !extend) return rc;
  const std::wstring index = Utf8ToWide(std::string(ExtraOf(file).name) + "-shm");
  if (!FillStoreFile(index, uint64_t(page + 1) * uint64_t(size), Channel::kClientLog))
    return SQLITE_IOERR_SHMSIZE;
  return Mapped(file, page, size, 1, out);
}

int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
  return Guarded(SQLITE_IOERR_SHMMAP, [&] { return ShmMapChecked(file, page, size, extend, out); });
}

int Close(sqlite3_file* file) { return ExtraOf(file).real->xClose(file); }

// One wrapped copy per method table SQLite hands out (it has very few).
const sqlite3_io_methods* Wrapped(const sqlite3_io_methods* real) {
  static std::mutex mutex;
  static const sqlite3_io_methods* reals[4] = {};
  static sqlite3_io_methods copies[4];
  std::lock_guard<std::mutex> lock(mutex);
  for (int i = 0; i < 4; ++i) {
    if (reals[i] == real) return &copies[i];
    if (!reals[i]) {
      copies[i] = *real;
      copies[i].xClose = &Close;
      if (real->iVersion >= 2 && real->xShmMap) copies[i].xShmMap = &ShmMap;
      reals[i] = real;
      return &copies[i];
    }
  }
  return nullptr;
}

int OpenChecked(sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  // Temporary files have no name; the store keeps them in memory.
  if (!name) return g_real->xOpen(g_real, name, file, flags, outFlags);
  const std::wstring path = Utf8ToWide(name);
  StoreFileHold hold;
  if (hold.Take(path, (flags & SQLITE_OPEN_CREATE) != 0, Channel::kClientLog) != Refusal::kNone)
    return SQLITE_CANTOPEN;
  int rc = g_real->xOpen(g_real, name, file, flags, outFlags);
  if (rc != SQLITE_OK || !file->pMethods) return rc;
  void* handle = nullptr;
  if (file->pMethods->xFileControl(file, SQLITE_FCNTL_WIN32_GET_HANDLE, &handle) != SQLITE_OK)
    handle = nullptr;
  if (CheckOpened(path, handle, Channel::kClientLog) != Refusal::kNone) {
    file->pMethods->xClose(file);
    file->pMethods = nullptr;  // closed: SQLite must not close it again
    return SQLITE_CANTOPEN;
  }
  if (flags & SQLITE_OPEN_MAIN_DB) {
    const sqlite3_io_methods* wrapped = Wrapped(file->pMethods);
    if (wrapped) {
      ExtraOf(file).real = file->pMethods;
      ExtraOf(file).name = name;
      file->pMethods = wrapped;
    }
  }
  return SQLITE_OK;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  ExtraOf(file) = Extra{};
  file->pMethods = nullptr;
  const int rc = Guarded(SQLITE_CANTOPEN, [&] { return OpenChecked(name, file, flags, outFlags); });
  if (rc != SQLITE_OK && file->pMethods) {
    // Opened before the failure: SQLite closes no file whose open failed.
    file->pMethods->xClose(file);
    file->pMethods = nullptr;
  }
  return rc;
}

// Some file layers resolve links while they make a name absolute, so the name
// as the store gave it is checked here too, the link itself included.
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return Guarded(SQLITE_CANTOPEN, [&] {
    if (name && CheckName(Utf8ToWide(name), Channel::kClientLog) != Refusal::kNone)
      return SQLITE_CANTOPEN;
    return g_real->xFullPathname(g_real, name, size, out);
  });
}

// A stale journal is deleted by its own name: a link planted there is left,
// never followed to its target.
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
  return Guarded(SQLITE_IOERR_DELETE, [&] {
    if (!name) return g_real->xDelete(g_real, name, syncDir);
    std::vector<std::wstring> below;
    if (!Locate(Utf8ToWide(name), below)) return g_real->xDelete(g_real, name, syncDir);
    return RemoveStoreFile(Utf8ToWide(name), Channel::kClientLog) ? SQLITE_OK : SQLITE_IOERR_DELETE;
  });
}

}  // namespace

std::string StoreVfsName() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_real = sqlite3_vfs_find(nullptr);
    if (!g_real) return;
    g_vfs = *g_real;
    g_vfs.zName = "zh-user-folder";
    g_vfs.pNext = nullptr;
    g_vfs.szOsFile = int(ExtraOffset() + sizeof(Extra));
    g_vfs.xOpen = &Open;
    g_vfs.xFullPathname = &FullPathname;
    g_vfs.xDelete = &Delete;
    if (sqlite3_vfs_register(&g_vfs, 0) != SQLITE_OK) g_real = nullptr;
  });
  return g_real ? g_vfs.zName : "";
}

}  // namespace zh::userfile
