#include "plugin/nsis_frame_win.h"

#include <cstddef>
#include <cstdio>
#include <cwchar>
#include <exception>

#include "common/text.h"
#include "installer/installer_log.h"
#include "plugin/int_rule.h"
#include "report/client/dovaze_client.h"

namespace zh::nsis {

// The host's records hold pointers, so their layout follows the pointer size:
// the same declarations are right for the x86-unicode host (4-byte pointers)
// and the amd64-unicode one (8-byte pointers). The text of a stack entry
// starts one pointer in; the callback registration is the fourth pointer of
// the extra parameters. (The __stdcall of the host's routines is the one
// calling convention of x64, so it needs no second form.)
static_assert(offsetof(StackEntry, text) == sizeof(void*));
static_assert(offsetof(ExtraParameters, registerPluginCallback) == 3 * sizeof(void*));
static_assert(sizeof(ExtraParameters) == 4 * sizeof(void*));

namespace {

// Plain globals, overwritten by every export (the host calls one at a time).
int g_stringSize = 0;
StackEntry** g_stackTop = nullptr;
wchar_t* g_variables = nullptr;
HMODULE g_module = nullptr;

// With ZARAZIHELPER_TRACE=1 in the installer's environment every export
// echoes what it pushed, for script authors' test runs. Only standard output
// is written, so the setting can never make an elevated installer write a
// file somewhere.
int g_trace = -1;  // not read yet
std::wstring g_pushed;

// A value an export pushes carries, past its terminator, a noncharacter no
// script text holds and the export's name, so a later call (even after the
// host unloaded the DLL in between) can name results the script left on the
// stack. The host copies a value only up to its terminator and frees the entry
// it pops, so the mark never outlives it.
constexpr wchar_t kPushMark = 0xFDD0;
const char* g_current = nullptr;

// The mark also holds a check of the text it was pushed with: Exch copies the
// script's own values into entries already on the stack, and one of the same
// length as a result would otherwise look like that result.
wchar_t TextCheck(const wchar_t* text) {
  unsigned check = 1;
  for (; *text; ++text) check = check * 31 + *text;
  return wchar_t(check | 1);
}

bool TraceWanted() {
  wchar_t value[4] = {};
  return GetEnvironmentVariableW(L"ZARAZIHELPER_TRACE", value, 4) == 1 && value[0] == L'1';
}

void NotePush(const wchar_t* text) {
  try {
    g_pushed += g_pushed.empty() ? L"\"" : L", \"";
    g_pushed += text ? text : L"";
    g_pushed += L'"';
  } catch (...) {
    // A trace that cannot grow only loses its own text.
  }
}

void EchoPushes(const char* name) {
  try {
    std::string line = std::string("ZaraziHelper::") + name + " pushed: ";
    line += g_pushed.empty() ? std::string("nothing") : WideToUtf8(g_pushed);
    line += "\n";
    // Standard output alone (the log's echo also reaches any debugger
    // listener of the session), and at once: a hung installer stopped by a
    // time limit still shows its calls.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  } catch (...) {
  }
  g_pushed.clear();
}

UINT_PTR PluginCallbackProc(int message) {
  // The host frees the module right after this message; until then it keeps
  // it loaded, so the report client's threads can be ended in order here.
  if (message == kUnloadMessage) {
    try {
      dovaze::Shutdown();
    } catch (...) {
      // Nothing may reach the host; the process is ending anyway.
    }
    log::FlushEcho();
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
  // Room past the terminator for the mark, its check and the longest export
  // name.
  wchar_t* mark = entry->text + lstrlenW(entry->text) + 1;
  if (g_current && mark + 40 < entry->text + g_stringSize) {
    *mark = kPushMark;
    *++mark = TextCheck(entry->text);
    for (const char* c = g_current; *c; ++c) *++mark = wchar_t(*c);
  }
  entry->next = *g_stackTop;
  *g_stackTop = entry;
  if (g_trace == 1) NotePush(entry->text);
}

int32_t PopInt() {
  wchar_t buf[128] = {};
  if (PopStringLimit(buf, 128) != 0) return 0;
  return ParseInteger(std::wstring_view(buf));
}

void PushInt(int32_t value) {
  // Digits by hand: a wide printf would link the C library's whole wide
  // formatter into the DLL for this one use.
  const std::string digits = std::to_string(value);
  PushString(std::wstring(digits.begin(), digits.end()).c_str());
}

std::wstring PopArg() {
  wchar_t buf[kMaxArg + 1] = {};
  PopString(buf, kMaxArg + 1);
  return buf;
}

bool StackEmpty() { return !g_stackTop || !*g_stackTop; }

namespace {

constexpr int kMaxContractArgs = 4;

// The texts of the arguments a failure result repeats, copied before the body
// runs; fixed buffers, because the failure may be that memory ran out.
struct ArgCopies {
  wchar_t text[kMaxContractArgs][kMaxArg + 1];
  int count = 0;
};

bool RepeatsArguments(const wchar_t* pushes) { return std::wcschr(pushes, L'$') != nullptr; }

void LogFailure(const char* name, const char* what) noexcept {
  try {
    ZH_LOG_AS(log::kError, name) << "call failed: " << what;
  } catch (...) {
    // The log is what ran out; the result still goes back to the script.
  }
}

// Pushes the comma-separated failure values without allocating.
void PushFailure(const wchar_t* pushes, const ArgCopies& args) {
  const wchar_t* p = pushes;
  while (*p) {
    const wchar_t* end = std::wcschr(p, L',');
    if (!end) end = p + std::wcslen(p);
    const size_t n = size_t(end - p);
    wchar_t value[16] = {};
    if (n == 2 && p[0] == L'$' && p[1] >= L'1' && p[1] <= L'0' + kMaxContractArgs) {
      const int index = p[1] - L'1';
      PushString(index < args.count ? args.text[index] : L"");
    } else if (n == 2 && p[0] == L'\'' && p[1] == L'\'') {
      PushString(L"");
    } else {
      lstrcpynW(value, p, int(n < std::size(value) ? n + 1 : std::size(value)));
      PushString(value);
    }
    p = *end ? end + 1 : end;
  }
}

// 0 not known yet, 1 byte strings seen and not yet logged, 2 settled.
int g_byteHost = 0;

// The stack as this call receives it: results of earlier calls still on it
// (each named once), and, at the first entry seen, whether the host's
// entries have room for wide text at all: an ANSI installer's hold bytes.
// That is logged once, after the call, so that a first LogInit has opened
// the file it goes to.
void CheckStack(const char* name, StackEntry* top, int stringSize) {
  const size_t wide = offsetof(StackEntry, text) + size_t(stringSize) * sizeof(wchar_t);
  for (int depth = 0; top && depth < 64; top = top->next, ++depth) {
    const bool roomy = GlobalSize(top) >= wide;
    if (g_byteHost == 0) g_byteHost = roomy ? 2 : 1;
    if (!roomy) continue;
    wchar_t* mark = top->text + wcsnlen(top->text, size_t(stringSize)) + 1;
    if (mark + 40 >= top->text + stringSize || *mark != kPushMark ||
        mark[1] != TextCheck(top->text))
      continue;
    *mark = 0;
    ZH_LOG_AS(log::kWarning, name)
        << "a value pushed by " << (mark + 2) << " is still on the stack: pop every result";
  }
}

void LogByteHost(const char* name) noexcept {
  try {
    ZH_LOG_AS(log::kWarning, name)
        << "this installer passes byte strings (an ANSI installer): every text is misread; "
           "build it with Unicode true";
  } catch (...) {
  }
}

}  // namespace

void CallGuarded(const ExportContract& contract, ExportBody body, HWND parent, int stringSize,
                 wchar_t* variables, StackEntry** stackTop, ExtraParameters* extra) noexcept {
  // Where the arguments end: a failed call leaves the stack from there on.
  StackEntry* below = stackTop ? *stackTop : nullptr;
  for (int i = 0; i < contract.pops && below; ++i) below = below->next;
  ArgCopies args;
  if (stackTop && RepeatsArguments(contract.failurePushes)) {
    for (StackEntry* e = *stackTop; e != below && args.count < kMaxContractArgs; e = e->next)
      lstrcpynW(args.text[args.count++], e->text, int(kMaxArg + 1));
  }
  if (g_trace < 0) g_trace = TraceWanted() ? 1 : 0;
  g_current = contract.name;
  if (stackTop) {
    try {
      CheckStack(contract.name, *stackTop, stringSize);
    } catch (...) {
      // Only the warning is lost.
    }
  }
  bool failed = true;
  try {
    body(parent, stringSize, variables, stackTop, extra);
    failed = false;
  } catch (const std::exception& e) {
    LogFailure(contract.name, e.what());
  } catch (...) {
    LogFailure(contract.name, "unknown exception");
  }
  if (g_byteHost == 1) {
    g_byteHost = 2;
    LogByteHost(contract.name);
  }
  if (failed) {
    g_pushed.clear();
    Enter(stringSize, variables, stackTop, extra, false);
    while (stackTop && *stackTop && *stackTop != below) {
      StackEntry* top = *stackTop;
      *stackTop = top->next;
      GlobalFree(top);
    }
    PushFailure(contract.failurePushes, args);
  }
  // Every line of the call is out when it returns, before its pushes.
  log::FlushEcho();
  if (g_trace == 1) EchoPushes(contract.name);
}

}  // namespace zh::nsis
