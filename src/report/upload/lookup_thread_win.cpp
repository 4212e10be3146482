#include <windows.h>

#include <memory>
#include <new>

#include "report/upload/lookup_thread.h"

namespace dovaze {

namespace {

struct Start {
  std::function<void()> work;
  HMODULE self;
};

DWORD WINAPI Run(void* parameter) {
  HMODULE self = nullptr;
  {
    std::unique_ptr<Start> start(static_cast<Start*>(parameter));
    self = start->self;
    try {
      start->work();
    } catch (...) {
      // Nothing to tell: whoever waits for the answer gives up by its own
      // bound.
    }
  }
  FreeLibraryAndExitThread(self, 0);
}

}  // namespace

bool StartDetachedThread(std::function<void()> work) {
  HMODULE self = nullptr;
  // Taken before the thread exists: it never runs without it.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCWSTR>(&StartDetachedThread), &self))
    return false;
  auto* start = new (std::nothrow) Start{std::move(work), self};
  HANDLE thread = start ? CreateThread(nullptr, 0, Run, start, 0, nullptr) : nullptr;
  if (!thread) {
    delete start;
    FreeLibrary(self);
    return false;
  }
  CloseHandle(thread);
  return true;
}

}  // namespace dovaze
