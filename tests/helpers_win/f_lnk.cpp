// Reads the targets of shortcut files, one line each (UTF-8), into a file.
// f_lnk <out-file> <shortcut>...   an unreadable link gives "<unreadable>"
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

namespace {

// The COM calls are chained with &&, so the first failure skips the rest and the text keeps its
// "<unreadable>" start value. A link that loads but has no path gives an empty line instead.
std::string TargetOf(const wchar_t* shortcut) {
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  std::string out = "<unreadable>";
  wchar_t target[MAX_PATH] = {};
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(shortcut, STGM_READ)) &&
      SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) {
    // UTF-8 needs at most three bytes for one UTF-16 unit, so 260 units, terminator included, fit
    // in these 780 bytes.
    char utf8[MAX_PATH * 3] = {};
    WideCharToMultiByte(CP_UTF8, 0, target, -1, utf8, sizeof utf8, nullptr, nullptr);
    out = utf8;
  }
  // Either pointer is still null when an earlier step failed.
  if (file) file->Release();
  if (link) link->Release();
  return out;
}

int Run(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::string text;
  // TargetOf releases its interfaces before it returns, so none is left when CoUninitialize runs.
  for (int i = 2; i < argc; ++i) text += TargetOf(argv[i]) + "\n";
  CoUninitialize();
  HANDLE f = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 3;
  DWORD put = 0;
  WriteFile(f, text.data(), DWORD(text.size()), &put, nullptr);
  CloseHandle(f);
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  return argv ? Run(argc, argv) : 2;
}
