// p_objacl <event|mutex> <name> <label> <out-file>: writes "label-...=value"
// lines about a named object: its access list as the test's account reads it,
// then which rights another account (see p_security_win.h) is given when it
// opens the object by name, and whether that account can use it (set the
// event; take and release the mutex). Exit code 0 when all lines were
// written.
#include <windows.h>

#include <string>

#include "p_common_win.h"
#include "p_security_win.h"

namespace {

HANDLE Open(bool event, DWORD rights, const wchar_t* name) {
  return event ? OpenEventW(rights, FALSE, name) : OpenMutexW(rights, FALSE, name);
}

std::wstring Outcome(HANDLE h) {
  if (h) {
    CloseHandle(h);
    return L"granted";
  }
  const DWORD error = GetLastError();
  return error == ERROR_ACCESS_DENIED ? L"refused" : L"error " + std::to_wstring(error);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = p::Arguments(argc);
  if (argc < 5) return 2;
  const bool event = std::wstring(argv[1]) == L"event";
  const wchar_t* name = argv[2];
  const std::wstring label = argv[3];
  std::wstring out;
  auto line = [&](const wchar_t* key, const std::wstring& value) {
    out += label + L"-" + key + L"=" + value + L"\r\n";
  };

  HANDLE own = Open(event, READ_CONTROL, name);
  line(L"list", own ? p::AccessListText(own) : L"<cannot open: " + Outcome(own) + L">");
  if (own) CloseHandle(own);

  const DWORD use = SYNCHRONIZE | (event ? EVENT_MODIFY_STATE : MUTEX_MODIFY_STATE);
  {
    p::AsOtherAccount other;
    line(L"other-account", other.Acting() ? L"acting" : L"unavailable");
    struct Ask {
      const wchar_t* key;
      DWORD rights;
    } asks[] = {
        {L"other-write-dac", WRITE_DAC},
        {L"other-write-owner", WRITE_OWNER},
        {L"other-delete", DELETE},
        {L"other-all", DWORD(event ? EVENT_ALL_ACCESS : MUTEX_ALL_ACCESS)},
        {L"other-0x1F0001", 0x1F0001},
        {L"other-read-control", READ_CONTROL},
        {L"other-use", use},
    };
    for (const Ask& a : asks) line(a.key, Outcome(Open(event, a.rights, name)));
    HANDLE h = Open(event, use, name);
    bool used = false;
    if (h && event) used = SetEvent(h) != FALSE;
    if (h && !event) {
      const DWORD ret = WaitForSingleObject(h, 5000);
      used = (ret == WAIT_OBJECT_0 || ret == WAIT_ABANDONED) && ReleaseMutex(h);
    }
    if (h) CloseHandle(h);
    line(event ? L"other-set" : L"other-took", used ? L"yes" : L"no");
  }

  std::string bytes;
  for (wchar_t c : out) bytes += char(c < 128 ? c : '?');
  HANDLE file = CreateFileW(argv[4], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size() ? 0 : 4;
}
