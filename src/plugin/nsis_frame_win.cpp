#include "plugin/nsis_frame_win.h"

#include <cstdio>
#include <cwchar>

#include "plugin/int_rule.h"
#include "report/client/dovaze_client.h"

namespace zh::nsis {
namespace {

// Plain globals, overwritten by every export (the host calls one at a time).
int g_stringSize = 0;
StackEntry** g_stackTop = nullptr;
wchar_t* g_variables = nullptr;
HMODULE g_module = nullptr;

UINT_PTR PluginCallbackProc(int message) {
  // The host frees the module right after this message; until then it keeps
  // it loaded, so the report client's threads can be ended in order here.
  if (message == kUnloadMessage) {
    try {
      dovaze::Shutdown();
    } catch (...) {
      // Nothing may reach the host; the process is ending anyway.
    }
  }
  return 0;
}

}  // namespace

void SetModuleHandle(HMODULE module) { g_module = module; }
HMODULE ModuleHandle() { return g_module; }

void Enter(int stringSize, wchar_t* variables, StackEntry** stackTop, ExtraParameters* extra,
           bool registerCallback) {
  g_stringSize = stringSize;
  g_stackTop = stackTop;
  g_variables = variables;
  if (registerCallback && extra && extra->registerPluginCallback)
    extra->registerPluginCallback(g_module, &PluginCallbackProc);
}

int PopStringLimit(wchar_t* dest, int limit) {
  if (!g_stackTop || !*g_stackTop) return 1;
  StackEntry* top = *g_stackTop;
  if (limit == 0) limit = g_stringSize;
  if (dest && limit > 0) lstrcpynW(dest, top->text, limit);
  *g_stackTop = top->next;
  GlobalFree(top);
  return 0;
}

int PopString(wchar_t* dest, size_t destUnits) {
  // Bounded by the destination buffer, never by the entry's own length.
  return PopStringLimit(dest, int(destUnits));
}

void PushString(const wchar_t* text) {
  if (!g_stackTop || g_stringSize <= 0) return;
  auto* entry = static_cast<StackEntry*>(
      GlobalAlloc(GPTR, sizeof(StackEntry) + size_t(g_stringSize) * sizeof(wchar_t)));
  if (!entry) return;
  lstrcpynW(entry->text, text ? text : L"", g_stringSize);
  entry->next = *g_stackTop;
  *g_stackTop = entry;
}

int32_t PopInt() {
  wchar_t buf[128] = {};
  if (PopStringLimit(buf, 128) != 0) return 0;
  return ParseInteger(std::wstring_view(buf));
}

void PushInt(int32_t value) {
  wchar_t buf[32];
  swprintf(buf, 32, L"%d", value);
  PushString(buf);
}

std::wstring PopArg() {
  wchar_t buf[kMaxArg + 1] = {};
  PopString(buf, kMaxArg + 1);
  return buf;
}

bool StackEmpty() { return !g_stackTop || !*g_stackTop; }

}  // namespace zh::nsis
