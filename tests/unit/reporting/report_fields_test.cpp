/*
 * Exercises the building of report fields without a real host. FakeHost supplies the clock, OS
 * version, serial, companion text and MAC through lambdas, and the tests compare the maps filled
 * from those facts and an InstallerContext. The rest covers what surrounds a send: the event name,
 * the client configuration, the on/off switch, the script's parameters, and the directory and
 * companion paths. Some of the lambdas point back into their FakeHost, so it has to outlive the
 * FieldSources taken from it.
 */
#include "reporting/report_fields.h"

#include <gtest/gtest.h>

#include "build_settings.h"
#include "reporting/companion.h"
#include "reporting/report_dir.h"

namespace {

using dovaze::EventParams;

// Sources with fixed facts; the clock advances by 5 ms per reading so the two
// readings of one field set can be told apart.
struct FakeHost {
  int64_t clock = 1700000000000;
  int clockReads = 0;
  std::optional<std::string> companion;
  std::vector<std::wstring> companionAsked;

  zh::FieldSources Sources() {
    return {[this] {
              ++clockReads;
              // clockReads has already been raised, so the first reading gives clock itself and
              // the second clock + 5.
              return clock + 5 * (clockReads - 1);
            },
            [] { return 10060101u; }, [] { return std::string("WD-SERIAL  "); },
            [this](const std::wstring& path) {
              // The path is recorded even when companion is empty, so a test can tell "not asked"
              // from "asked without an answer".
              companionAsked.push_back(path);
              return companion;
            },
            [] { return std::string("00-1a-2b-3c-4d-5e"); }};
  }
};

zh::InstallerContext BaseContext() {
  zh::InstallerContext c;
  c.currentVersion = L"3.8.0";
  c.currentInstallVersionDir = L"C:\\Program Files\\Zarazi\\3.8.0";
  // The start lies 2500 ms before FakeHost's first reading; the second reading comes 5 ms later,
  // which makes 2505 the time consumed.
  c.installStartMs = 1700000000000 - 2500;
  return c;
}

TEST(ReportFields, GeneralSetFromTheContextAndTheHost) {
  FakeHost host;
  host.companion = "sdk-text-42";
  zh::InstallerContext ctx = BaseContext();
  ctx.devFlag = true;
  EventParams fields;
  zh::SetDefaultDataFields(fields, ctx, host.Sources());
  const EventParams expected = {
      {"zarazi_version", "3.8.0"},
      {"os_ver", "10060101"},
      {"dev_edition", "1"},
      {"time_stamp", "1700000000000"},
      {"oversea", "0"},
      {"device_id", "WD-SERIAL  "},
      {"sdk_id", "sdk-text-42"},
      {"mac", "00-1a-2b-3c-4d-5e"},
      {"time_consume", "2505"},  // the second clock reading
  };
  EXPECT_EQ(fields, expected);
  ASSERT_EQ(host.companionAsked.size(), 1u);
  EXPECT_EQ(host.companionAsked[0], L"C:\\Program Files\\Zarazi\\3.8.0\\rezurade.dll");
}

TEST(ReportFields, OverseasHasNoMacAndReplacesExistingKeys) {
  FakeHost host;
  zh::InstallerContext ctx = BaseContext();
  ctx.overseasFlag = true;
  // Three kinds of existing key: one the set replaces, one it leaves out for an overseas build,
  // and one it does not know.
  EventParams fields = {{"os_ver", "stale"}, {"mac", "kept"}, {"other", "x"}};
  zh::SetDefaultDataFields(fields, ctx, host.Sources());
  EXPECT_EQ(fields["oversea"], "1");
  EXPECT_EQ(fields["os_ver"], "10060101");
  EXPECT_EQ(fields["dev_edition"], "0");
  EXPECT_EQ(fields["sdk_id"], "");   // companion gave nothing
  EXPECT_EQ(fields["mac"], "kept");  // not read, so not replaced
  EXPECT_EQ(fields["other"], "x");
}

// An empty directory gives no path, and 260 characters are over the limit even before the file
// name is added. In both cases the companion must stay unread and sdk_id reads as empty.
TEST(ReportFields, CompanionAskedOnlyForAUsablePath) {
  struct Case {
    std::wstring dir;
    bool asked;
  } const cases[] = {
      {L"", false},
      {L"C:\\v\\", true},
      {std::wstring(260, L'a'), false},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.companion = "never-used-unless-asked";
    zh::InstallerContext ctx = BaseContext();
    ctx.currentInstallVersionDir = c.dir;
    EventParams fields;
    zh::SetDefaultDataFields(fields, ctx, host.Sources());
    EXPECT_EQ(host.companionAsked.empty(), !c.asked) << c.dir.size();
    EXPECT_EQ(fields["sdk_id"], c.asked ? "never-used-unless-asked" : "");
  }
}

// The difference is taken from the second reading, 1700000000005, in unsigned 64 bits. A start one
// millisecond later gives -1, which is written as 2^64 - 1.
TEST(ReportFields, TimeConsumedIsAnUnsignedDifference) {
  struct Case {
    int64_t start;
    std::string consumed;
  } const cases[] = {
      {0, "1700000000005"},  // never started: the clock itself
      {1700000000005, "0"},
      {1700000000006, "18446744073709551615"},  // a start in the future wraps
  };
  for (const auto& c : cases) {
    FakeHost host;
    zh::InstallerContext ctx = BaseContext();
    ctx.installStartMs = c.start;
    EventParams fields;
    zh::SetDefaultDataFields(fields, ctx, host.Sources());
    EXPECT_EQ(fields["time_consume"], c.consumed) << c.start;
  }
}

TEST(ReportFields, PluginSet) {
  zh::InstallerContext ctx = BaseContext();
  EXPECT_EQ(
      zh::PluginDataFields(ctx, 10100000),
      (EventParams{{"target_version", "3.8.0"}, {"is_overseas", "0"}, {"os_ver", "10100000"}}));
  ctx.overseasFlag = true;
  // The last character is one wide unit but two bytes in UTF-8, so the expected text shows that
  // the version is converted and not narrowed unit by unit.
  ctx.currentVersion = L"4.0.\u00e9";
  EXPECT_EQ(
      zh::PluginDataFields(ctx, 0),
      (EventParams{{"target_version", "4.0.\xc3\xa9"}, {"is_overseas", "1"}, {"os_ver", "0"}}));
}

// Asking for the name also writes the default into the state, so later calls see it as if it had
// been set; a name assigned afterwards is used as it stands.
TEST(ReportFields, UnnamedEventTakesTheDefaultNameForGood) {
  zh::ReportState state;
  EXPECT_EQ(zh::EventNameForSend(state), "install_pkg_win_private_cloud");
  EXPECT_EQ(state.eventName, "install_pkg_win_private_cloud");
  state.eventName = "named";
  EXPECT_EQ(zh::EventNameForSend(state), "named");
}

TEST(ReportFields, Configuration) {
  const dovaze::DovazeConfig c = zh::ReportConfig("C:\\x\\Upgrade\\");
  EXPECT_EQ(c.app_key, zh::settings::kAppKey);
  EXPECT_EQ(c.transport_type, 1);
  EXPECT_TRUE(c.extra_text_1.empty() && c.extra_text_2.empty() && c.extra_text_3.empty());
  EXPECT_FALSE(c.debug);
  EXPECT_EQ(c.data_dir, "C:\\x\\Upgrade\\");
  EXPECT_EQ(c.stop_wait_ms, 1000);
}

TEST(ReportFields, SwitchOffTouchesNothing) {
  zh::ReportState state;
  FakeHost host;
  // With the switch off the cycle has to stop before the directory is asked for, the clock is read
  // or the default name is stored; each of these has its own check below.
  bool asked = false;
  zh::SendEnvironment env{[&] {
                            asked = true;
                            return std::string("unused");
                          },
                          host.Sources()};
  for (auto set : {zh::FieldSet::kGeneral, zh::FieldSet::kPlugin})
    zh::RunSendCycle(state, set, BaseContext(), env);
  EXPECT_FALSE(asked);
  EXPECT_EQ(host.clockReads, 0);
  EXPECT_TRUE(state.eventName.empty());
}

TEST(ReportFields, SwitchTextThatIsNoNumberTurnsReportingOff) {
  // value: the text as the host's integer rule reads it.
  const struct {
    const wchar_t* text;
    // A value of 0 alone cannot tell "0" from "true", so the text decides whether it was a number:
    // both turn reporting off, but only "0" returns true.
    int32_t value;
    bool on;
    bool number;
  } cases[] = {
      {L"1", 1, true, true},      {L"0", 0, false, true},    {L"0x10", 16, true, true},
      {L"-1", -1, true, true},    {L"017", 15, true, true},  {L"7abc", 7, true, true},
      {L"true", 0, false, false}, {L"yes", 0, false, false}, {L"", 0, false, false},
      {L"-", 0, false, false},    {L" 1", 0, false, false},  {L"+1", 0, false, false},
  };
  for (const auto& c : cases) {
    zh::ReportState state;
    // Starting from the opposite of the expected state proves that the switch is written in each
    // case, including for text that is no number.
    state.enabled = !c.on;
    EXPECT_EQ(zh::SetReportSwitch(state, c.value, c.text), c.number) << c.text;
    EXPECT_EQ(state.enabled, c.on) << c.text;
  }
}

TEST(ReportFields, ParameterWithoutValueIsStoredEmpty) {
  zh::ReportState state;
  zh::SetReportParam(state, L"channel", L"website", true);
  // The same key again, now without a value: the earlier "website" has to be overwritten, not
  // kept.
  zh::SetReportParam(state, L"channel", L"", false);
  zh::SetReportParam(state, L"\u00e9t\u00e9", L"\u00e9", true);
  EXPECT_EQ(state.params.at("channel"), "");
  EXPECT_EQ(state.params.at("\xc3\xa9t\xc3\xa9"), "\xc3\xa9");
}

// If either part is empty the result is empty. Otherwise there is one separator between the parts
// and one at the end, and a slash already present counts as that separator and is kept.
TEST(ReportDirectory, JoinRule) {
  struct Case {
    const wchar_t *a, *b, *joined;
  } const cases[] = {
      {L"C:\\a", L"b", L"C:\\a\\b\\"},
      {L"C:\\a\\", L"b\\", L"C:\\a\\b\\"},
      {L"C:/a/", L"b/", L"C:/a/b/"},
      {L"", L"b", L""},
      {L"C:\\a", L"", L""},
      {L"", L"", L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zh::JoinReportPath(c.a, c.b), c.joined) << c.a << "|" << c.b;
}

TEST(ReportDirectory, UnderTheUsersApplicationData) {
  EXPECT_EQ(zh::ReportDirectory(L"C:\\users\\root\\AppData\\Roaming"),
            L"C:\\users\\root\\AppData\\Roaming\\Ruzavor\\ZaraziPrivate\\Global\\Upgrade\\");
  EXPECT_EQ(zh::ReportDirectory(L""), L"");  // never the root of the current drive
}

TEST(CompanionPath, BoundedByThePathLimit) {
  // The appended name takes 13 units, so a directory of 246 gives 259, and the terminating null
  // fills MAX_PATH's 260. A directory of 247 has to give an empty path, not a cut one.
  const std::wstring fits(259 - 13, L'd');  // + "\rezurade.dll" = 259 units
  struct Case {
    std::wstring dir, path;
  } const cases[] = {
      {L"C:\\v", L"C:\\v\\rezurade.dll"},
      {L"C:\\v\\", L"C:\\v\\rezurade.dll"},
      {L"", L""},
      {fits, fits + L"\\rezurade.dll"},
      {fits + L"d", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(zh::CompanionPath(c.dir), c.path) << c.dir.size();
}

}  // namespace
