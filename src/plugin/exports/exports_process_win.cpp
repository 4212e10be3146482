// Finding and ending processes by executable name.
#include <windows.h>

#include "installer/installer_log.h"
#include "plugin/nsis_frame_win.h"
#include "process/proc_names.h"
#include "process/process_win.h"
#include "process/processes_win.h"
#include "process/signer_win.h"
#include "win/scoped_win.h"

using namespace zh;

namespace {

// Narrow name, no "Global\" prefix: the object lives in the session.
constexpr char kPrivateEditionMarker[] =
    "ZARAZI_APP_PRIVATE_{ABC4C2CC-D179-45DE-9422-6EA4E517F009}";

// The publisher check of KillProcessByName. The image path is read once and
// that file is checked; the process is then ended by its handle, which keeps
// naming the same process whatever happens to the file afterwards.
bool PublisherOwnsProcess(HANDLE process, const std::wstring& baseName) {
  // A path that cannot be read counts as not the publisher's, so in doubt the process is left
  // running.
  std::wstring path;
  if (!ProcessImagePath(process, path)) {
    ZH_LOG_AS(log::kError, "KillProcessByName")
        << "get process image file failed: " << baseName << ", " << GetLastError();
    return false;
  }
  if (!SignedByPublisher(path)) {
    ZH_LOG_AS(log::kError, "KillProcessByName")
        << "same name " << baseName << " process, path: " << path;
    return false;
  }
  return true;
}

}  // namespace

// Pushes 1 at the first match, and 0 for an empty name or when no process matches.
ZH_EXPORT(FindProcessByName) {
  ZH_ENTER(false);
  std::wstring name = nsis::PopArg();
  if (name.empty()) return nsis::PushInt(0);
  const DWORD self = GetCurrentProcessId();
  for (uint32_t pid : EnumerateProcesses()) {
    // Without this, an installer that bears the searched name would find itself.
    if (pid == self) continue;
    std::wstring base = ProcessBaseNameOf(pid);
    if (base.empty()) {
      ZH_LOG(log::kError) << "FindProcessByName empty process name: pid = " << pid;
      continue;
    }
    if (proc::SameProcessName(base, name)) return nsis::PushInt(1);
    ZH_LOG(log::kInfo) << "FindProcessByName other process: " << base;
  }
  nsis::PushInt(0);
}

ZH_EXPORT(FindZaraziProcess) {
  ZH_ENTER(false);
  // Creating the mutex doubles as the test: if it already exists the call still returns a handle,
  // and only the last error tells the two cases apart. It must therefore be read before any other
  // system call. The handle closes on return, so a marker made here does not linger and pass for a
  // running client.
  win::Handle marker(CreateMutexA(nullptr, FALSE, kPrivateEditionMarker));
  const DWORD error = GetLastError();
  // Access denied: the marker exists but belongs to another user or level.
  const bool running = marker ? error == ERROR_ALREADY_EXISTS : error == ERROR_ACCESS_DENIED;
  nsis::PushInt(running ? 1 : 0);
}

// Pushes no result, so failures show only in the log. Both arguments are popped before the test
// for an empty name, which keeps the script's stack in step.
ZH_EXPORT(KillProcessByName) {
  ZH_ENTER(false);
  std::wstring name = nsis::PopArg();
  int32_t checkPublisher = nsis::PopInt();
  if (name.empty()) return;
  const DWORD self = GetCurrentProcessId();
  for (uint32_t pid : EnumerateProcesses()) {
    // The installer must not end itself when it carries the given name.
    if (pid == self) continue;
    std::wstring base = ProcessBaseNameOf(pid);
    if (base.empty()) {
      ZH_LOG(log::kError) << "empty process name: pid = " << pid;
      continue;
    }
    if (!proc::SameProcessName(base, name)) {
      ZH_LOG(log::kInfo) << "other process: " << base;
      continue;
    }
    // The query right is for reading the image path in the publisher check, the terminate right
    // for ending the process; one handle serves both.
    win::Handle process(
        OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    // Saved before the next log line, since logging may make system calls that overwrite it.
    const DWORD openError = GetLastError();
    ZH_LOG(log::kInfo) << "find " << name << " process: " << base;
    if (!process) {
      ZH_LOG(log::kError) << "open process failed: " << base << ", " << openError;
      continue;
    }
    // Zero or a negative argument turns the check off, and then the name alone decides.
    if (checkPublisher > 0 && !PublisherOwnsProcess(process.get(), base)) continue;
    if (!TerminateProcess(process.get(), 0)) {
      ZH_LOG(log::kError) << "terminate process failed: " << base << ", " << GetLastError();
    }
  }
}

ZH_EXPORT(KillZaraziProcess) {
  ZH_ENTER(false);
  // The switch is optional: the stack is tested first, and without an argument no windows are
  // asked to close.
  const bool closeWindows = !nsis::StackEmpty() && proc::CloseWindowsSwitch(nsis::PopArg());
  int32_t result = 0;
  for (uint32_t pid : EnumerateProcesses()) {
    std::wstring base = ProcessBaseNameOf(pid);
    if (base.empty()) {
      ZH_LOG(log::kError) << "empty process name: pid = " << pid;
      continue;
    }
    if (!proc::IsClientProcess(base)) {
      ZH_LOG(log::kInfo) << "other process: " << base;
      continue;
    }
    // SYNCHRONIZE permits waiting on the handle, which is also passed to AskWindowsToClose.
    win::Handle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    const DWORD openError = GetLastError();
    ZH_LOG(log::kInfo) << "find zarazi process: " << base;
    if (!process) {
      ZH_LOG(log::kError) << "open process failed: " << base << ", " << openError;
      continue;
    }
    // This name is compared exactly, including case. Termination follows whatever the outcome of
    // the request.
    if (closeWindows && base == proc::kClosesWindowsFirst) AskWindowsToClose(pid, process.get());
    // This loop does not skip its own process, and nothing after TerminateProcess would run in
    // that case, so the pending echo goes out first.
    if (pid == GetCurrentProcessId()) log::FlushEcho();  // an installer of a client's name
    if (!TerminateProcess(process.get(), 0)) {
      ZH_LOG(log::kError) << "terminate process failed: " << base << ", " << GetLastError();
    }
    ZH_LOG(log::kInfo) << "terminate process: " << base;
    // Set once a matching process could be opened, so 0 means that none matched or none could be
    // opened.
    result = 1;
  }
  nsis::PushInt(result);
}
