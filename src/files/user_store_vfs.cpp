// A thin layer over SQLite's own file layer: every file a store opens (the
// database, its journal, on whichever thread SQLite opens it) passes the
// user-folder checks before it is opened and again on the opened file.
#include <sqlite3.h>

#include <mutex>

#include "common/text.h"
#include "files/user_file.h"

namespace zh::userfile {
namespace {

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs{};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  // Temporary files have no name and are SQLite's own business.
  if (!name) return g_real->xOpen(g_real, name, file, flags, outFlags);
  std::wstring path = Utf8ToWide(name);
  if (CheckPath(path, Channel::kClientLog) != Refusal::kNone) return SQLITE_CANTOPEN;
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
  return SQLITE_OK;
}

// Some file layers resolve links while they make a name absolute, so the name
// as the store gave it is checked here too.
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  if (name && CheckPath(Utf8ToWide(name), Channel::kClientLog) != Refusal::kNone)
    return SQLITE_CANTOPEN;
  return g_real->xFullPathname(g_real, name, size, out);
}

// A stale journal is deleted by name; a link planted there must not take its
// target with it (some file systems delete what a link leads to).
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
  if (name && CheckPath(Utf8ToWide(name), Channel::kClientLog) != Refusal::kNone)
    return SQLITE_IOERR_DELETE;
  return g_real->xDelete(g_real, name, syncDir);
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
    g_vfs.xOpen = &Open;
    g_vfs.xFullPathname = &FullPathname;
    g_vfs.xDelete = &Delete;
    if (sqlite3_vfs_register(&g_vfs, 0) != SQLITE_OK) g_real = nullptr;
  });
  return g_real ? g_vfs.zName : "";
}

}  // namespace zh::userfile
