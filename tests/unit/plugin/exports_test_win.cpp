// The whole export table through the real DLL: every export exists, keeps
// the plug-in loaded exactly when it should, and with an empty stack leaves
// only its documented results behind.
#include <windows.h>
#include <gtest/gtest.h>

#include "nsis_driver_win.h"

namespace {

struct ExportCase {
  const char* name;
  bool registers;       // keeps the plug-in loaded for later calls
  int pushedWhenEmpty;  // values left by a call on an empty stack; -1: not called here
};

// Generated from src/plugin/exports.list, which says why some rows are not
// called on an empty stack.
constexpr ExportCase kExports[] = {
#include "export_list.inc"
};

TEST(ExportTable, CallbackAndEmptyStackContract) {
  zh::test::PluginHost host;
  ASSERT_TRUE(host.Loaded());
  EXPECT_EQ(std::size(kExports), 39u);
  for (const auto& e : kExports) {
    if (e.pushedWhenEmpty < 0) continue;
    ASSERT_EQ(host.Depth(), 0u);
    ASSERT_TRUE(host.Call(e.name)) << e.name << " is not exported";
    EXPECT_EQ(host.LastCallRegistered(), e.registers) << e.name;
    EXPECT_EQ(host.Depth(), static_cast<size_t>(e.pushedWhenEmpty)) << e.name;
    while (host.Pop()) {
    }
  }
}

TEST(ExportTable, EmptyStackResults) {
  zh::test::PluginHost host;
  ASSERT_TRUE(host.Loaded());
  struct Result {
    const char* name;
    const wchar_t* top;
  } results[] = {
      {"FindProcessByName", L"0"}, {"WaitForMultipleHandles", L"4"},
      {"ShellExec", L"2"},         {"ShellExecWait", L"2"},
      {"MD5Check", L"2"},
  };
  for (const auto& r : results) {
    ASSERT_TRUE(host.Call(r.name));
    EXPECT_EQ(host.Pop().value_or(L"<none>"), r.top) << r.name;
    while (host.Pop()) {
    }
  }
}

}  // namespace
