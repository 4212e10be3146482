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

}  // namespace zh
