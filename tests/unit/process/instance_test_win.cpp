// A mutex won by WaitForMultipleHandles must not stay owned by the installer.
#include <windows.h>
#include <gtest/gtest.h>

#include <thread>

#include "nsis_driver_win.h"

namespace {

TEST(WaitForMultipleHandles, WonMutexIsReleasedForOtherWaiters) {
  zh::test::PluginHost host;
  ASSERT_TRUE(host.Loaded());
  const wchar_t* mutexName = L"zh_release_test_mutex";
  const wchar_t* eventName = L"zh_release_test_event";
  HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName);
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, eventName);
  ASSERT_TRUE(mutex && event);
  // Pushed in reverse, so the mutex name ends on top. The event is unset and the mutex free, so
  // only the mutex can end this zero time-out wait.
  host.Push(L"0");
  host.Push(eventName);
  host.Push(mutexName);
  ASSERT_TRUE(host.Call("WaitForMultipleHandles"));
  EXPECT_EQ(host.Pop().value_or(L""), L"1");
  DWORD other = WAIT_FAILED;
  // A thread that owns a mutex can take it again, so a wait on this thread would succeed even if
  // the export had kept it.
  std::thread([&] {
    other = WaitForSingleObject(mutex, 0);
    if (other == WAIT_OBJECT_0 || other == WAIT_ABANDONED) ReleaseMutex(mutex);
  }).join();
  EXPECT_EQ(other, WAIT_OBJECT_0) << "another thread must be able to take the mutex at once";
  CloseHandle(mutex);
  CloseHandle(event);
}

}  // namespace
