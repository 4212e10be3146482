// The create exports, driven through the built DLL: what the handles they
// leave behind really are.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "../../helpers_win/p_security_win.h"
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

// SYSTEM and the administrators: every right; every account (S-1-1-0): wait,
// query, set and reset (events), read the list; never rewrite it, take the
// object over or delete it.
const wchar_t kEventList[] = L"S-1-5-18:001f0003 S-1-5-32-544:001f0003 S-1-1-0:00120003";
const wchar_t kMutexList[] = L"S-1-5-18:001f0001 S-1-5-32-544:001f0001 S-1-1-0:00120001";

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
  EXPECT_EQ(p::AccessListText(first), kEventList);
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
    EXPECT_EQ(p::AccessListText(mutex), kMutexList) << c.name;
    if (c.elsewhere == WAIT_TIMEOUT) ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
}

TEST(ProcObjects, DefaultSecurityIsNotTheSharedList) {
  // Keeps the access-list checks above honest: the reader tells lists apart.
  HANDLE plain = CreateEventW(nullptr, TRUE, FALSE, L"Local\\zh_unit_proc_plain");
  ASSERT_NE(plain, nullptr);
  const std::wstring list = p::AccessListText(plain);
  EXPECT_FALSE(list.empty());
  EXPECT_NE(list, kEventList);
  CloseHandle(plain);
}

// WaitForMultipleHandles with time-out 0 on the two objects.
std::wstring CallWait(test::PluginHost& host, const wchar_t* mutexName, const wchar_t* eventName) {
  host.Push(L"0");
  host.Push(eventName);
  host.Push(mutexName);
  EXPECT_TRUE(host.Call("WaitForMultipleHandles"));
  return host.Pop().value_or(L"");
}

// Another account (not an administrator, not the owner) on the objects the
// exports made: the client, or a later installer step that is not elevated.
TEST(ProcObjects, AnotherAccountUsesTheObjectsButCannotTakeThemOver) {
  const wchar_t* eventName = L"Local\\zh_unit_proc_shared_event";
  const wchar_t* mutexName = L"Local\\zh_unit_proc_shared_mutex";
  test::PluginHost host;
  ASSERT_TRUE(host.Loaded());
  HANDLE event = CallCreateEvent(host, eventName);
  HANDLE mutex = CallCreateMutex(host, mutexName, L"0");
  ASSERT_NE(event, nullptr);
  ASSERT_NE(mutex, nullptr);
  struct Ask {
    const wchar_t* what;
    bool isEvent;
    DWORD rights;
    bool granted;
    HANDLE got = nullptr;
    DWORD error = 0;
  } asks[] = {
      {L"event WRITE_DAC", true, WRITE_DAC, false},
      {L"event WRITE_OWNER", true, WRITE_OWNER, false},
      {L"event DELETE", true, DELETE, false},
      {L"event 0x1F0001", true, 0x1F0001, false},
      {L"event wait and set", true, SYNCHRONIZE | EVENT_MODIFY_STATE, true},
      {L"mutex WRITE_DAC", false, WRITE_DAC, false},
      {L"mutex WRITE_OWNER", false, WRITE_OWNER, false},
      {L"mutex DELETE", false, DELETE, false},
      {L"mutex 0x1F0001", false, 0x1F0001, false},
      {L"mutex wait", false, SYNCHRONIZE | MUTEX_MODIFY_STATE, true},
  };
  HANDLE again = nullptr;
  std::wstring whileHeld, whenFree;
  // The mutex held by another thread until the first wait is over.
  HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE letGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {
    WaitForSingleObject(mutex, INFINITE);
    SetEvent(taken);
    WaitForSingleObject(letGo, INFINITE);
    ReleaseMutex(mutex);
  });
  WaitForSingleObject(taken, INFINITE);
  {
    p::AsOtherAccount other;
    ASSERT_TRUE(other.Acting()) << "no token for another account";
    for (Ask& a : asks) {
      const wchar_t* name = a.isEvent ? eventName : mutexName;
      a.got = a.isEvent ? OpenEventW(a.rights, FALSE, name) : OpenMutexW(a.rights, FALSE, name);
      a.error = GetLastError();
    }
    // Creating the name again gives that account a handle it can use.
    again = CallCreateEvent(host, eventName);
    if (again) SetEvent(again);
    whileHeld = CallWait(host, mutexName, eventName);
    SetEvent(letGo);
    holder.join();
    whenFree = CallWait(host, mutexName, eventName);
  }
  for (const Ask& a : asks) {
    if (a.granted) {
      EXPECT_NE(a.got, nullptr) << a.what << ", error " << a.error;
    } else {
      EXPECT_EQ(a.got, nullptr) << a.what;
      EXPECT_EQ(a.error, static_cast<DWORD>(ERROR_ACCESS_DENIED)) << a.what;
    }
    if (a.got) CloseHandle(a.got);
  }
  EXPECT_NE(again, nullptr) << "a second creation by that account must still give a handle";
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "the event that account set";
  EXPECT_EQ(whileHeld, L"2");
  EXPECT_EQ(whenFree, L"1");
  if (again) CloseHandle(again);
  CloseHandle(taken);
  CloseHandle(letGo);
  CloseHandle(event);
  CloseHandle(mutex);
}

}  // namespace
}  // namespace zh
