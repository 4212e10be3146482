// Waiting for running client instances and on script-named objects; creating
// named objects the client can open.
#include <windows.h>

#include <string>

#include "installer/installer_log.h"
#include "plugin/nsis_frame_win.h"
#include "process/instance_win.h"
#include "process/proc_wait.h"
#include "win/scoped_win.h"

using namespace zh;

namespace {

win::Handle OpenRunningMutex(const wchar_t* name) {
  win::Handle mutex(OpenMutexW(SYNCHRONIZE, FALSE, name));
  if (!mutex) {
    ZH_LOG_AS(log::kError, "WaitZaraziProcessExit")
        << "Error, OpenMutex " << name << "  error:" << GetLastError();
  }
  return mutex;
}

// Kernel handles carry only 32 significant bits on 64-bit Windows too (that
// is what lets 32- and 64-bit processes share them), so the "%d" text of the
// truncated value is exact; scripts and callers sign-extend it back.
int32_t HandleValue(HANDLE handle) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(handle));
}

}  // namespace

ZH_EXPORT(WaitZaraziProcessExit) {
  ZH_ENTER(false);
  win::Handle first = OpenRunningMutex(kRunningMutex1);
  win::Handle second = OpenRunningMutex(kRunningMutex2);
  if (!first && !second) {
    ZH_LOG(log::kInfo) << "current_mutex_cnt is 0";
    return nsis::PushInt(1);
  }
  if (first && second) {
    ZH_LOG(log::kInfo) << "current_mutex_cnt is 2";
    return nsis::PushInt(2);  // both handles close on the way out
  }
  win::Handle running = first ? std::move(first) : std::move(second);
  const HANDLE handles[] = {running.get()};
  log::FlushEcho();  // the wait may be long: what came before is shown now
  const DWORD ret = WaitForMultipleObjects(1, handles, FALSE, INFINITE);
  // A won wait makes this thread the owner; closing the handle would keep it
  // owned, and every other waiter blocked, until the installer exits.
  if (proc::InstanceWaitEnded(ret)) ReleaseMutex(running.get());
  running.reset();
  ZH_LOG(log::kInfo) << "WaitForMultipleObjects ret is " << ret;
  nsis::PushInt(proc::InstanceWaitEnded(ret) ? 1 : 0);
}

ZH_EXPORT(WaitForMultipleHandles) {
  ZH_ENTER(false);
  ZH_LOG(log::kInfo) << "WaitForMultipleHandles enter" << GetLastError();
  std::wstring mutexName = nsis::PopArg();
  std::wstring eventName = nsis::PopArg();
  int32_t seconds = nsis::PopInt();
  // Only the rights the wait needs: the objects' access list gives accounts
  // that are not administrators no more than that.
  win::Handle mutex(OpenMutexW(kMutexWaitRights, FALSE, mutexName.c_str()));
  if (!mutex) {
    ZH_LOG(log::kInfo) << "Error, OpenMutex " << mutexName << GetLastError();
    return nsis::PushInt(4);
  }
  win::Handle event(OpenEventW(kEventWaitRights, FALSE, eventName.c_str()));
  if (!event) {
    ZH_LOG(log::kInfo) << "Error, OpenEvent " << eventName << GetLastError();
    return nsis::PushInt(4);
  }
  const HANDLE handles[] = {mutex.get(), event.get()};
  log::FlushEcho();  // the wait may be long: what came before is shown now
  const DWORD ret = WaitForMultipleObjects(2, handles, FALSE, proc::TimeoutMs(seconds));
  const int result = proc::HandlesWaitResult(ret);
  // A won wait makes this thread the mutex's owner, and closing the handle
  // does not end that: release it, or every other waiter (the client among
  // them) stays blocked until the installer exits.
  if (result == 1) ReleaseMutex(mutex.get());
  mutex.reset();
  event.reset();
  nsis::PushInt(result);
  ZH_LOG(log::kInfo) << "WaitForMultipleHandles leave ret:" << result;
}

// The handles of both create exports stay open for the installer's lifetime:
// the objects must outlive this call for the client to find them.
ZH_EXPORT(ZaraziCreateEvent) {
  ZH_ENTER(false);
  std::wstring name = nsis::PopArg();
  nsis::PushInt(HandleValue(CreateSharedEvent(name.c_str())));
}

ZH_EXPORT(ZaraziCreateMutex) {
  ZH_ENTER(false);
  std::wstring name = nsis::PopArg();
  int32_t owned = nsis::PopInt();
  nsis::PushInt(HandleValue(CreateSharedMutex(name.c_str(), owned != 0)));
}
