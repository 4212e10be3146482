#pragma once
// The host's plug-in calling frame: how an export receives the string stack
// and how it hands results back. Layouts follow the host's ABI as the plug-in
// interface describes it.
#include <windows.h>

#include <cstdint>
#include <string>

#include "plugin/export_contracts.h"

namespace zh::nsis {

// One entry of the host's string stack; the text runs past the struct.
struct StackEntry {
  StackEntry* next;
  wchar_t text[1];
};

using PluginCallback = UINT_PTR (*)(int message);
// The last message the host sends a registered callback before it frees the
// module.
inline constexpr int kUnloadMessage = 0;
using RegisterCallbackFn = int(__stdcall*)(HMODULE module, PluginCallback callback);

// The host's extra-parameters record; only the fourth member is used here.
struct ExtraParameters {
  void* execFlags;
  void* executeCodeSegment;
  void* validateFilename;
  RegisterCallbackFn registerPluginCallback;
};

inline constexpr size_t kMaxArg = 1024;  // characters kept of a string argument

void SetModuleHandle(HMODULE module);
HMODULE ModuleHandle();

// Records the host's frame; with registerCallback the module stays loaded
// until the installer ends.
void Enter(int stringSize, wchar_t* variables, StackEntry** stackTop, ExtraParameters* extra,
           bool registerCallback);

// The six stack routines.
int PopString(wchar_t* dest, size_t destUnits);
int PopStringLimit(wchar_t* dest, int limit);
void PushString(const wchar_t* text);
int32_t PopInt();
void PushInt(int32_t value);

// Conveniences over the routines above, with the argument bounds applied.
std::wstring PopArg();  // empty when the stack is empty
bool StackEmpty();

}  // namespace zh::nsis

namespace zh::nsis {

using ExportBody = void (*)(HWND, int, wchar_t*, StackEntry**, ExtraParameters*);

// Runs an export's body so that no exception reaches the host: one that
// escapes is logged, and the stack is left as the contract says for a failed
// call (arguments gone, failure results pushed).
void CallGuarded(const ExportContract& contract, ExportBody body, HWND parent, int stringSize,
                 wchar_t* variables, StackEntry** stackTop, ExtraParameters* extra) noexcept;

}  // namespace zh::nsis

// Declares an export with the host's signature; the braces that follow are
// its body, which always runs inside the call guard. The body is a function
// of the export's own name (log records name it by __func__).
#define ZH_EXPORT(name)                                                                       \
  namespace zh_export_body {                                                                  \
  static void name(HWND hwndParent, int string_size, wchar_t* variables,                      \
                   ::zh::nsis::StackEntry** stacktop, ::zh::nsis::ExtraParameters* extra);    \
  }                                                                                           \
  extern "C" __declspec(dllexport) void __cdecl name(                                         \
      HWND parent, int stringSize, wchar_t* variables, ::zh::nsis::StackEntry** stackTop,     \
      ::zh::nsis::ExtraParameters* extra) {                                                   \
    static constexpr const ::zh::nsis::ExportContract* kContract =                            \
        ::zh::nsis::FindContract(#name);                                                      \
    static_assert(kContract != nullptr, #name " is missing from src/plugin/exports.list");    \
    ::zh::nsis::CallGuarded(*kContract, &zh_export_body::name, parent, stringSize, variables, \
                            stackTop, extra);                                                 \
  }                                                                                           \
  void zh_export_body::name(HWND hwndParent, int string_size, wchar_t* variables,             \
                            ::zh::nsis::StackEntry** stacktop, ::zh::nsis::ExtraParameters* extra)

#define ZH_ENTER(register_callback) \
  ((void)hwndParent, ::zh::nsis::Enter(string_size, variables, stacktop, extra, register_callback))
