#pragma once
// Opening one path component at a time, each relative to the handle of the
// folder that holds it, so that nothing between a check and a use can
// re-point the path: the parent is the very folder that was checked, and a
// link in place of the component is seen on the handle it gave and refused.
#include <windows.h>

#include <string>
#include <string_view>

#include "win/scoped_win.h"

namespace zh::held {

enum class Opened {
  kOk,
  kMissing,    // no such member (nothing was created)
  kLink,       // the member is a link (or became one): nothing was done through it
  kWrongKind,  // a file where a folder was wanted, or the reverse
  kFailed,     // any other failure; the system error is the thread's last error
};

struct Want {
  bool folder = false;
  bool create = false;  // create it when missing (exclusively: never through a link)
  DWORD access = 0;     // beyond attribute reading and synchronisation
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  bool eitherKind = false;  // open a folder or a file, whichever the name holds
};

// The member `name` of the folder `parent` (whose final path is parentFinal),
// opened without following a link. `created` tells whether it was made.
// On kLink, seenAt (when given) receives where the open led.
Opened OpenChild(HANDLE parent, const std::wstring& parentFinal, std::wstring_view name,
                 const Want& want, win::Handle& out, bool* created = nullptr,
                 std::wstring* seenAt = nullptr);

// The member `name` of `parent` opened as it is (never created), without the
// checks of OpenChild: for a caller that judges the handle itself. Null on
// failure, with the system error as the thread's last error.
HANDLE OpenMember(HANDLE parent, std::wstring_view name, const Want& want);

// A trusted folder opened as named (links in its own path followed), for
// listing and opening below it.
win::Handle OpenRootFolder(const std::wstring& path);

// The handle's path as the system resolves it ("\\?\C:\..."), empty on failure.
std::wstring FinalPath(HANDLE handle);

// Whether the handle holds parentFinal's own member `name` (not something a
// link of that name leads to).
bool IsOwnMember(HANDLE handle, const std::wstring& parentFinal, std::wstring_view name);

struct Facts {
  bool ok = false;
  bool folder = false;
  bool reparsePoint = false;
  uint32_t links = 1;
};
Facts FactsOf(HANDLE handle);

// Marks what the handle holds for deletion when it is closed.
bool MarkForDeletion(HANDLE handle);
// Renames what the handle holds to `name` in the folder `toParent` (by handle),
// replacing a member of that name when asked.
bool RenameInto(HANDLE handle, HANDLE toParent, std::wstring_view name, bool replace);

}  // namespace zh::held
