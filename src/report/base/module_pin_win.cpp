#include <windows.h>

#include <atomic>

#include "report/base/module_pin.h"

namespace dovaze {

void PinModule() {
  static std::atomic<bool> pinned{false};
  if (pinned.exchange(true)) return;
  HMODULE self = nullptr;
  // Any address inside this module identifies it; the reference is never released.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(&PinModule), &self);
}

}  // namespace dovaze
