#include <windows.h>

#include "plugin/nsis_frame_win.h"
#include "report/client/dovaze_client.h"
#include "report/client_log/log.h"

// The host loads and unloads the plug-in around export calls; the entry point
// remembers which module it is. When the process ends without the host's
// unload message, the system has already ended every other thread: the
// client log and the report threads must then not be waited for when the
// module's objects are destroyed right after this call.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  zh::nsis::SetModuleHandle(instance);
  if (reason == DLL_PROCESS_DETACH && reserved != nullptr) {
    minilib::AbandonProcessLogger();
    dovaze::AbandonThreads();
  }
  return TRUE;
}
