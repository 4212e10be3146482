#include <windows.h>

#include "installer/installer_log.h"
#include "plugin/nsis_frame_win.h"
#include "report/client/dovaze_client.h"
#include "report/client_log/log.h"

// The C runtime's own entry: constructors at attach, the module's exit list
// (destructors, atexit) at detach.
extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE instance, DWORD reason, LPVOID reserved);

// The host loads and unloads the plug-in around export calls; the entry point
// remembers which module it is.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
  zh::nsis::SetModuleHandle(instance);
  return TRUE;
}

// The module's entry (set at link time). When the process ends without the
// host's unload message, the system has already killed every other thread,
// perhaps inside the heap or holding a lock. The runtime's exit list would
// then free memory and destroy objects those threads were using: under Wine
// that spun forever in the heap, holding the installer after its exit. So
// nothing of ours runs then; the system reclaims the memory and the handles,
// and the store and the logs are safe at every point of their writes.
extern "C" BOOL WINAPI ZhDllEntry(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved != nullptr) {
    minilib::AbandonProcessLogger();
    dovaze::AbandonThreads();
    return TRUE;
  }
  // The host's unload: the echo's last lines go before the module does. Not
  // waited for under the loader lock: a thread that holds the sink may be
  // waiting for that lock itself.
  if (reason == DLL_PROCESS_DETACH) zh::log::FlushEchoIfFree();
  return DllMainCRTStartup(instance, reason, reserved);
}
