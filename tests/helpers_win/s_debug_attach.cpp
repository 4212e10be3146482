// s_debug_attach <file> <program> [arguments]: runs the program as its
// debugger and appends every text it sends to the debugger output
// (OutputDebugString) to <file> as it came, nothing added; <file>.texts lists
// each text's length. Ends with the program's exit code.
#include <windows.h>

#include <string>

#include "p_common_win.h"

int main() {
  int argc = 0;
  wchar_t** argv = p::Arguments(argc);
  if (argc < 3) return 3;
  const std::wstring out = argv[1];
  std::wstring command = L"\"" + std::wstring(argv[2]) + L"\"";
  for (int i = 3; i < argc; ++i) command += L" " + std::wstring(argv[i]);
  HANDLE file =
      CreateFileW(out.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  HANDLE texts = CreateFileW((out + L".texts").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE || texts == INVALID_HANDLE_VALUE) return 1;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line it is given, so it gets the string's own
  // buffer, not a constant. DEBUG_ONLY_THIS_PROCESS keeps processes that the program itself starts
  // out of this loop.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                      nullptr, nullptr, &startup, &process))
    return 1;
  auto append = [](HANDLE to, const std::string& text) {
    DWORD written = 0;
    WriteFile(to, text.data(), DWORD(text.size()), &written, nullptr);
  };
  for (;;) {
    DEBUG_EVENT event{};
    if (!WaitForDebugEvent(&event, INFINITE)) return 1;
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case OUTPUT_DEBUG_STRING_EVENT: {
        const auto& sent = event.u.DebugString;
        // The text lies in the program's memory, not here. It is read while the program stands
        // still, before ContinueDebugEvent lets it change or free the buffer.
        std::string text(sent.nDebugStringLength, '\0');
        SIZE_T read = 0;
        ReadProcessMemory(process.hProcess, sent.lpDebugStringData, text.data(), text.size(),
                          &read);
        text.resize(read);
        // The reported length counts the closing NUL, so the text is cut at the first one: "hi"
        // comes with length 3 and is written as 2 bytes.
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
        append(file, text);
        append(texts, std::to_string(text.size()) + "\n");
        break;
      }
      case EXCEPTION_DEBUG_EVENT:
        // The program's own exceptions are its to handle.
        if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
          status = DBG_EXCEPTION_NOT_HANDLED;
        break;
      case CREATE_PROCESS_DEBUG_EVENT:
        // The event hands this file handle over to the debugger, which has to close it; the same
        // holds for each DLL loaded below.
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        // The last event is continued too, so that the program can finish ending before this one
        // returns its exit code.
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        return int(event.u.ExitProcess.dwExitCode);
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
  }
}
