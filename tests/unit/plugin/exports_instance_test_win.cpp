// The create exports, driven through the built DLL: what the handles they
// leave behind really are.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "nsis_driver_win.h"

namespace zh {
namespace {

HANDLE PopHandle(test::PluginHost& host) {
  auto text = host.Pop();
  if (!text) return nullptr;
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(std::stol(*text)));
}

HANDLE CallCreateEvent(test::PluginHost& host, const std::wstring& name) {
  host.Push(name);
  EXPECT_TRUE(host.Call("ZaraziCreateEvent"));
  return PopHandle(host);
}

HANDLE CallCreateMutex(test::PluginHost& host, const std::wstring& name, const wchar_t* owned) {
  host.Push(owned);
  host.Push(name);
  EXPECT_TRUE(host.Call("ZaraziCreateMutex"));
  return PopHandle(host);
}

// An access list is present in the descriptor and it is the null list (every
// account may do everything), not merely absent.
bool HasNoAccessList(HANDLE object) {
  alignas(SECURITY_DESCRIPTOR) char buffer[1024];
  DWORD needed = 0;
  if (!GetKernelObjectSecurity(object, DACL_SECURITY_INFORMATION, buffer, sizeof(buffer), &needed))
    return false;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(buffer, &present, &dacl, &defaulted)) return false;
  return present && dacl == nullptr;
}

bool Inheritable(HANDLE object) {
  DWORD flags = 0;
  return GetHandleInformation(object, &flags) && (flags & HANDLE_FLAG_INHERIT);
}

// Waits from another thread, which a mutex owned by this one must refuse.
DWORD WaitElsewhere(HANDLE object) {
  DWORD ret = WAIT_FAILED;
  std::thread([&] {
    ret = WaitForSingleObject(object, 0);
    if (ret == WAIT_OBJECT_0) ReleaseMutex(object);
  }).join();
  return ret;
}

TEST(ProcObjects, SameEventNameGivesTwoHandlesOfOneManualResetEvent) {
  test::PluginHost host;
  ASSERT_TRUE(host.Loaded());
  HANDLE first = CallCreateEvent(host, L"Local\\zh_unit_proc_event");
  HANDLE second = CallCreateEvent(host, L"Local\\zh_unit_proc_event");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(host.Depth(), 0u);
  EXPECT_EQ(WaitForSingleObject(second, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // not signalled
  ASSERT_TRUE(SetEvent(first));
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // manual reset: stays set
  EXPECT_TRUE(Inheritable(first));
  EXPECT_TRUE(HasNoAccessList(first));
  CloseHandle(first);
  CloseHandle(second);
}

TEST(ProcObjects, MutexIsOwnedOnlyWhenAsked) {
  test::PluginHost host;
  ASSERT_TRUE(host.Loaded());
  struct Case {
    const wchar_t* name;
    const wchar_t* owned;
    DWORD elsewhere;
  } cases[] = {
      {L"Local\\zh_unit_proc_mutex_free", L"0", WAIT_OBJECT_0},
      {L"Local\\zh_unit_proc_mutex_owned", L"1", WAIT_TIMEOUT},
      {L"Local\\zh_unit_proc_mutex_hex", L"0x10", WAIT_TIMEOUT},  // any non-zero integer
  };
  for (const Case& c : cases) {
    HANDLE mutex = CallCreateMutex(host, c.name, c.owned);
    ASSERT_NE(mutex, nullptr) << c.name;
    EXPECT_EQ(WaitElsewhere(mutex), c.elsewhere) << c.name;
    EXPECT_TRUE(Inheritable(mutex)) << c.name;
    EXPECT_TRUE(HasNoAccessList(mutex)) << c.name;
    if (c.elsewhere == WAIT_TIMEOUT) ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
}

TEST(ProcObjects, DefaultSecurityIsNotTheNullAccessList) {
  // Keeps the access-list check above honest: the system's default is not
  // the null list.
  HANDLE plain = CreateEventW(nullptr, TRUE, FALSE, L"Local\\zh_unit_proc_plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(HasNoAccessList(plain));
  CloseHandle(plain);
}

TEST(ProcObjects, NameOfAnotherKindGivesZero) {
  test::PluginHost host;
  ASSERT_TRUE(host.Loaded());
  HANDLE mutex = CallCreateMutex(host, L"Local\\zh_unit_proc_kind", L"0");
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(CallCreateEvent(host, L"Local\\zh_unit_proc_kind"), nullptr);
  CloseHandle(mutex);
}

}  // namespace
}  // namespace zh
