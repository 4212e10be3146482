// Starting programs that carry the publisher's signature.
#include <windows.h>

#include "installer/installer_log.h"
#include "plugin/nsis_frame_win.h"
#include "process/launch_win.h"

using namespace zh;

namespace {

// Pushed in place of a result when CheckedLaunch leaves checked false.
constexpr int32_t kNotPublisher = 2;

// Waits without a time limit. Returns -1 without a process handle or when the wait or the query
// fails. Codes above the signed range turn negative: 0xC0000005 becomes -1073741819.
int32_t ExitCodeOf(const win::Handle& process) {
  log::FlushEcho();  // the program may wait for the user: what came before is shown now
  if (!process || WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) return -1;
  return static_cast<int32_t>(code);
}

}  // namespace

ZH_EXPORT(ShellExec) {
  ZH_ENTER(false);
  std::wstring file = nsis::PopArg();
  std::wstring parameters = nsis::PopArg();
  int32_t elevate = nsis::PopInt();
  bool checked = false;
  const Launch launch = CheckedLaunch(file, parameters, elevate != 0, false, checked);
  // Tested before launch.started, so that a refused file is reported as 2 and not as a failed
  // start.
  if (!checked) return nsis::PushInt(kNotPublisher);
  nsis::PushInt(launch.started ? 1 : 0);
}

ZH_EXPORT(ShellExecWait) {
  ZH_ENTER(false);
  std::wstring file = nsis::PopArg();
  std::wstring parameters = nsis::PopArg();
  bool checked = false;
  // Unlike ShellExec, this passes false for elevation and takes no such argument from the script.
  Launch launch = CheckedLaunch(file, parameters, false, true, checked);
  if (!checked) return nsis::PushInt(kNotPublisher);
  nsis::PushInt(launch.started ? ExitCodeOf(launch.process) : -1);
}
