#include <windows.h>

#include <atomic>

#include "report/base/module_pin.h"

namespace dovaze {

namespace {
std::atomic<HMODULE> g_held{nullptr};
}  // namespace

void PinModule() {
  if (g_held.load()) return;
  HMODULE self = nullptr;
  // Any address inside this module identifies it; this adds one reference,
  // which ReleaseModulePin gives back.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCWSTR>(&PinModule), &self))
    return;
  HMODULE none = nullptr;
  if (!g_held.compare_exchange_strong(none, self)) FreeLibrary(self);  // another thread won
}

void ReleaseModulePin() {
  // The host still holds its own reference while it runs our callback, so
  // this never unloads the code it returns to.
  if (HMODULE self = g_held.exchange(nullptr)) FreeLibrary(self);
}

}  // namespace dovaze
