// p_mutex <mode> <name> <ready-file> [stop-file]: holds a named mutex the way
// a running client does. Writes the ready file once it owns the mutex and
// <ready-file>.done just before it lets go (release, close or exit).
//   release-on-open  owns it until another process opens it, then releases it
//   abandon-on-open  owns it until another process opens it, then exits
//                    without releasing it (the mutex is left abandoned)
//   hold-until       owns it until the stop file exists, then releases it
//   deny-until       like hold-until, with an access list that grants nothing
//   take-and-abandon acquires an existing mutex, then exits without release
//   free-until       creates it without owning it and keeps it (free) until
//                    the stop file exists: whoever wins a wait on it owns it
// Waiting for another opener (not for a time) keeps the tests free of races:
// the opener holds its handle before the mutex is let go.
#include <windows.h>

#include <string>

#include "p_common_win.h"

namespace {

struct BasicInformation {
  ULONG attributes;
  ACCESS_MASK grantedAccess;
  ULONG handleCount;
  ULONG pointerCount;
  ULONG reserved[10];
};
using QueryObject = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);

ULONG HandleCount(HANDLE object) {
  static auto query = reinterpret_cast<QueryObject>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  BasicInformation info{};
  if (!query || query(object, 0, &info, sizeof(info), nullptr) < 0) return 0;
  return info.handleCount;
}

// Bounded so a broken test never leaves a helper behind for long.
bool WaitFor(bool (*ready)(HANDLE, const wchar_t*), HANDLE mutex, const wchar_t* file) {
  for (int i = 0; i < 6000; ++i) {
    if (ready(mutex, file)) return true;
    Sleep(10);
  }
  return false;
}

bool OpenedElsewhere(HANDLE mutex, const wchar_t*) { return HandleCount(mutex) > 1; }
bool StopFileExists(HANDLE, const wchar_t* file) { return p::Exists(file); }

HANDLE CreateDenied(const wchar_t* name) {
  SECURITY_DESCRIPTOR sd;
  ACL acl;
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  InitializeAcl(&acl, sizeof(acl), ACL_REVISION);
  SetSecurityDescriptorDacl(&sd, TRUE, &acl, FALSE);
  SECURITY_ATTRIBUTES sa{sizeof(sa), &sd, FALSE};
  return CreateMutexW(&sa, TRUE, name);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = p::Arguments(argc);
  if (argc < 4) return 2;
  const std::wstring mode = argv[1];
  const wchar_t* name = argv[2];
  const wchar_t* readyFile = argv[3];
  const wchar_t* stopFile = argc > 4 ? argv[4] : L"";
  const std::wstring doneFile = std::wstring(readyFile) + L".done";

  HANDLE mutex = nullptr;
  if (mode == L"deny-until") {
    mutex = CreateDenied(name);
  } else if (mode == L"take-and-abandon") {
    mutex = OpenMutexW(SYNCHRONIZE, FALSE, name);
    if (mutex && WaitForSingleObject(mutex, 60000) != WAIT_OBJECT_0) return 5;
  } else {
    mutex = CreateMutexW(nullptr, mode != L"free-until", name);
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) return 6;
  }
  if (!mutex) return 4;
  p::WriteMarker(readyFile, L"ready");

  if (mode == L"take-and-abandon") {
    p::WriteMarker(doneFile.c_str(), L"abandoned");
    ExitProcess(0);
  }
  if (mode == L"release-on-open" || mode == L"abandon-on-open") {
    if (!WaitFor(&OpenedElsewhere, mutex, nullptr)) return 7;
    Sleep(100);  // not needed for correctness: lets the opener reach its wait
    if (mode == L"abandon-on-open") {
      p::WriteMarker(doneFile.c_str(), L"abandoned");
      ExitProcess(0);
    }
  } else if (!WaitFor(&StopFileExists, mutex, stopFile)) {
    return 7;
  }
  p::WriteMarker(doneFile.c_str(), L"released");
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  return 0;
}
