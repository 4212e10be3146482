#pragma once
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

// The program file opened for reading with read sharing only: while it is
// held nobody can write, replace, rename or delete it, so what was checked is
// what starts. Empty when it cannot be opened so.
win::Handle HoldForLaunch(const std::wstring& file);

// Starts `file` only when it is signed by the publisher, holding it from
// before the check until the program has started. `checked` tells whether it
// passed the check.
Launch CheckedLaunch(const std::wstring& file, const std::wstring& parameters, bool elevate,
                     bool wantProcess, bool& checked);

}  // namespace zh
