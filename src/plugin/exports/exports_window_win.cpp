// Sizing of the installer's own dialog windows.
#include "plugin/nsis_frame_win.h"
#include "shell/window_ops_win.h"
#include "shell/window_size.h"

using namespace zh;

ZH_EXPORT(ChangeWindowsSize) {
  ZH_ENTER(false);
  HWND window = WindowFromInt(nsis::PopInt());
  // PopInt gives 0 once the stack is empty, so a divisor the script left out arrives as 0.
  int32_t widthDivisor = nsis::PopInt();
  int32_t heightDivisor = nsis::PopInt();
  auto size = ShrunkSize(ReadWindowRect(window), widthDivisor, heightDivisor);
  if (size) ResizeKeepingPosition(window, *size);
}

ZH_EXPORT(ChangeEditToSuitableSize) {
  ZH_ENTER(false);
  // The top of the stack names the window to resize; the handle beneath it is only measured.
  HWND resized = WindowFromInt(nsis::PopInt());
  HWND reference = WindowFromInt(nsis::PopInt());
  ResizeKeepingPosition(resized, SuitableSize(ReadWindowRect(resized), ReadWindowRect(reference)));
}
