// s_debug_listen <file>: receives what the processes of this session send to
// a debugger listener (OutputDebugString) and appends each text as a line to
// <file>, and to <file>.<pid> for the process that sent it (other programs
// of the prefix send at the same time, and a piece of a line carries no
// process id of its own); <file>.texts lists each text's arrival time,
// sender and length. <file>.ready appears once it listens; it ends when
// <file>.stop appears.
#include <windows.h>

#include <cstring>
#include <map>
#include <string>

#include "p_common_win.h"

int main() {
  int argc = 0;
  wchar_t** argv = p::Arguments(argc);
  if (argc < 2) return 3;
  const std::wstring out = argv[1];
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"DBWinMutex");
  HANDLE section =
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"DBWIN_BUFFER");
  HANDLE bufferReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
  HANDLE dataReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
  if (!mutex || !section || !bufferReady || !dataReady) return 1;
  const auto* view = static_cast<const char*>(MapViewOfFile(section, FILE_MAP_READ, 0, 0, 4096));
  HANDLE file =
      CreateFileW(out.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (!view || file == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(
      CreateFileW((out + L".ready").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  HANDLE texts = CreateFileW((out + L".texts").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, 0, nullptr);
  std::map<DWORD, HANDLE> senders;
  auto append = [](HANDLE to, const std::string& text) {
    DWORD written = 0;
    WriteFile(to, text.data(), DWORD(text.size()), &written, nullptr);
  };
  const std::wstring stop = out + L".stop";
  for (;;) {
    SetEvent(bufferReady);
    // Each sender waits for the buffer, so one text is in it at a time.
    bool stopping = false;
    while (WaitForSingleObject(dataReady, 100) != WAIT_OBJECT_0) {
      // The stop comes after the sender has ended: a text it sent while this
      // thread was between its wait and this look is in the buffer still.
      if (GetFileAttributesW(stop.c_str()) != INVALID_FILE_ATTRIBUTES) {
        stopping = true;
        if (WaitForSingleObject(dataReady, 0) == WAIT_OBJECT_0) break;
        return 0;
      }
    }
    DWORD pid = 0;
    memcpy(&pid, view, sizeof pid);
    std::string text(view + sizeof(DWORD), strnlen(view + sizeof(DWORD), 4096 - sizeof(DWORD)));
    const size_t length = text.size();
    if (text.empty() || text.back() != '\n') text += '\n';
    append(file, text);
    HANDLE& own = senders[pid];
    if (!own)
      own = CreateFileW((out + L"." + std::to_wstring(pid)).c_str(), FILE_APPEND_DATA,
                        FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (own != INVALID_HANDLE_VALUE) append(own, text);
    if (texts != INVALID_HANDLE_VALUE)
      append(texts, std::to_string(GetTickCount64()) + " " + std::to_string(pid) + " " +
                        std::to_string(length) + "\n");
    if (stopping) return 0;
  }
}
