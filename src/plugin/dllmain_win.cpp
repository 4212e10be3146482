#include <windows.h>

#include "plugin/nsis_frame_win.h"

// The host loads and unloads the plug-in around export calls; all the entry
// point has to do is remember which module it is.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
  zh::nsis::SetModuleHandle(instance);
  return TRUE;
}
