// The host-fact readers on the running (Wine) system.
#include <windows.h>
#include <gtest/gtest.h>

#include <regex>

#include "reporting/host_facts.h"
#include "reporting/host_facts_model_win.h"
#include "win/scoped_win.h"

namespace {

constexpr wchar_t kTestKey[] = L"Software\\ZaraziHelperTests\\BIOS";

// Gives each test a registry key of its own under the current user, so the model reader can be fed
// chosen values without touching the real BIOS key.
class ModelClassKey : public ::testing::Test {
 protected:
  // Also cleared beforehand, since an interrupted run may have left values behind. The result is
  // ignored because the key is usually absent.
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey); }
  void Set(DWORD type, const void* data, DWORD bytes) {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kTestKey, L"SystemSKU", type, data, bytes),
              ERROR_SUCCESS);
  }
  void SetText(const std::wstring& text, DWORD type = REG_SZ, bool terminated = true) {
    // The registry stores exactly the bytes it is given, so leaving out the extra character makes
    // a value with no terminator.
    Set(type, text.c_str(), DWORD((text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t)));
  }
  int Read() { return zh::ReadModelClassAt(HKEY_CURRENT_USER, kTestKey); }
};

TEST_F(ModelClassKey, MissingKeyOrValue) {
  EXPECT_EQ(Read(), 4);
  // 18 bytes are the 8 characters and the terminator at 2 bytes each. The text would give class 0
  // if the value's name were not checked.
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kTestKey, L"Other", REG_SZ, L"ThinkPad", 18),
            ERROR_SUCCESS);
  EXPECT_EQ(Read(), 4);
}

TEST_F(ModelClassKey, TextValues) {
  // The long rows put the code at the very end, so class 1 shows that all 511 characters were
  // read. At 512 the value counts as empty rather than being cut short.
  struct Case {
    std::wstring text;
    DWORD type;
    bool terminated;
    int cls;
  } const cases[] = {
      {L"LENOVO ThinkPad T440", REG_SZ, true, 0},
      {L"Lenovo G510", REG_EXPAND_SZ, true, 2},
      {L"Y430", REG_SZ, false, 3},  // stored without a terminator
      {L"", REG_SZ, true, 4},
      {L"thinkpad", REG_SZ, true, 4},
      {std::wstring(507, L'x') + L"G490", REG_SZ, true, 1},   // 511 characters
      {std::wstring(508, L'x') + L"G490", REG_SZ, false, 4},  // 512: too long
      {std::wstring(600, L'x') + L"G490", REG_SZ, true, 4},
  };
  for (const auto& c : cases) {
    SetText(c.text, c.type, c.terminated);
    EXPECT_EQ(Read(), c.cls) << c.text.size();
  }
}

TEST_F(ModelClassKey, OtherTypesAreEmpty) {
  const DWORD number = 1;
  Set(REG_DWORD, &number, sizeof number);
  EXPECT_EQ(Read(), 4);
  // The text itself would match class 0, so a result of 4 comes from the type alone.
  const wchar_t multi[] = L"ThinkPad\0";
  Set(REG_MULTI_SZ, multi, sizeof multi);
  EXPECT_EQ(Read(), 4);
}

TEST(HostFactReaders, OsVersionNumberOfTheRunningSystem) {
  const uint32_t n = zh::ReadOsVersionNumber();
  // The prefix may be switched between versions by other tests; any value
  // the rule can produce for a real Windows is accepted.
  ASSERT_GE(n, 10050000u);
  // The upper bound is version 10.0 with the largest two-digit service pack, the lower one version
  // 5.0.
  EXPECT_LE(n, 10100099u);
  EXPECT_LT(n % 100, 10u);  // service-pack major
}

TEST(HostFactReaders, AdapterTextIsWholeAddresses) {
  const std::string text = zh::ReadAdapterText();
  // A machine without a usable adapter gives empty text, which passes both checks.
  EXPECT_EQ(text.size() % 17, 0u) << text;
  EXPECT_TRUE(std::regex_match(text, std::regex("(([0-9a-f]{2}-){5}[0-9a-f]{2})*"))) << text;
}

TEST(HostFactReaders, DiskSerialHasNoTerminator) {
  const std::string serial = zh::ReadDiskSerial();
  // A std::string can hold a NUL, so one copied along from the descriptor would show up here. An
  // empty serial passes.
  EXPECT_EQ(serial.find('\0'), std::string::npos);
}

}  // namespace
