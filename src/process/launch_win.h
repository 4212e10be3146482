#pragma once
#include <windows.h>

#include <string>

#include "win/scoped_win.h"

namespace zh {

struct Launch {
  bool started = false;
  win::Handle process;  // only when asked for and the shell handed one back
};

// Starts `file` through the shell, minimised, with no working directory;
// `elevate` asks for elevation with the "runas" verb.
Launch ShellLaunch(const std::wstring& file, const std::wstring& parameters, bool elevate,
                   bool wantProcess);

// A file held for reading with read sharing only, so that while it is held
// nobody can write, replace, rename or delete it, and the plain final name of
// what was opened (links on the way resolved by the open). Handing `path` on,
// instead of the caller's path, keeps a link flipped afterwards from leading
// anywhere else.
struct HeldFile {
  win::Handle handle;
  std::wstring path;
  explicit operator bool() const { return handle && !path.empty(); }
};

// Empty when the file cannot be opened so, has no plain final name, or its
// final name does not lead back to the held file.
HeldFile HoldFile(const std::wstring& file);

// The final name of an open file or folder as the system reports it
// ("\\?\C:\..."); empty when it cannot be read.
std::wstring FinalNameOf(HANDLE handle);

// Whether two handles are open on the same file.
bool SameFile(HANDLE a, HANDLE b);

// Starts `file` only when it is signed by the publisher: the held file is
// checked, and the shell is given its final name while it is still held.
// `checked` tells whether it passed the check.
Launch CheckedLaunch(const std::wstring& file, const std::wstring& parameters, bool elevate,
                     bool wantProcess, bool& checked);

}  // namespace zh
