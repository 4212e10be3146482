#pragma once
// Drives the plug-in the way the installer does: loads the built DLL, keeps a
// string stack of global-heap entries and calls exports by name. Only such a
// driver can hand over entries longer than the host's own 1024 characters.
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "plugin/nsis_frame_win.h"

namespace zh::test {

// ZH_BINARY_DIR is a Linux path; under Wine it is reachable through Z:.
inline std::wstring BuildPath(const std::wstring& relative) {
  const char* env = std::getenv("ZH_BINARY_DIR");
  std::string dir = env && *env ? env : ZH_BINARY_DIR;
  std::wstring out = dir.rfind('/', 0) == 0 ? L"Z:" : L"";
  for (char c : dir) out += c == '/' ? L'\\' : wchar_t(c);
  return out + L"\\" + relative;
}

class PluginHost {
 public:
  explicit PluginHost(int stringSize = 1024) : stringSize_(stringSize) {
    module_ = LoadLibraryW(BuildPath(L"plugin\\ZaraziHelper.dll").c_str());
    extra_.registerPluginCallback = &Register;
  }
  ~PluginHost() {
    while (Pop()) {
    }
    if (module_) FreeLibrary(module_);
  }
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  bool Loaded() const { return module_ != nullptr; }

  void Push(const std::wstring& text) {
    auto* e = static_cast<nsis::StackEntry*>(
        GlobalAlloc(GPTR, sizeof(nsis::StackEntry) + (text.size() + 1) * sizeof(wchar_t)));
    lstrcpyW(e->text, text.c_str());
    e->next = top_;
    top_ = e;
  }
  std::optional<std::wstring> Pop() {
    if (!top_) return std::nullopt;
    nsis::StackEntry* e = top_;
    std::wstring text = e->text;
    top_ = e->next;
    GlobalFree(e);
    return text;
  }
  size_t Depth() const {
    size_t n = 0;
    for (auto* e = top_; e; e = e->next) ++n;
    return n;
  }

  // Calls the export; returns false when the DLL lacks it.
  bool Call(const char* name) {
    using Export = void(__cdecl*)(HWND, int, wchar_t*, nsis::StackEntry**, nsis::ExtraParameters*);
    auto fn = reinterpret_cast<Export>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    if (!fn) return false;
    registrations_ = 0;
    fn(nullptr, stringSize_, variables_.data(), &top_, &extra_);
    lastRegistered_ = registrations_ > 0;
    return true;
  }
  // Did the last call register the plug-in callback for this module?
  bool LastCallRegistered() const { return lastRegistered_; }
  HMODULE Module() const { return module_; }
  static HMODULE RegisteredModule() { return registeredModule_; }
  // Sends the host's last message to the registered callback, as the
  // installer does before it frees the module; returns the callback's answer.
  static UINT_PTR SendUnload() {
    return registeredCallback_ ? registeredCallback_(nsis::kUnloadMessage) : UINT_PTR(-1);
  }

 private:
  static int __stdcall Register(HMODULE module, nsis::PluginCallback callback) {
    ++registrations_;
    registeredModule_ = module;
    registeredCallback_ = callback;
    return 0;
  }

  int stringSize_;
  HMODULE module_ = nullptr;
  nsis::StackEntry* top_ = nullptr;
  nsis::ExtraParameters extra_{};
  std::vector<wchar_t> variables_ = std::vector<wchar_t>(25 * 1024);
  bool lastRegistered_ = false;
  static inline int registrations_ = 0;
  static inline HMODULE registeredModule_ = nullptr;
  static inline nsis::PluginCallback registeredCallback_ = nullptr;
};

}  // namespace zh::test
