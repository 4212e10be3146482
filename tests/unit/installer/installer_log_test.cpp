/*
 * Checks the log's text layout, its batching rules and its file sink. The layout and echo tests
 * call free functions on fixed inputs and compare whole results. The SinkTest cases drive the one
 * shared Sink through ZH_LOG, then read back the files it wrote in a temp folder of their own.
 * Because the sink outlives a test, the fixture resets it before and after and supplies a clock
 * that the test moves by hand. File names carry the date and hour, so a test must know the clock's
 * value to find its file.
 */
#include "installer/installer_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/text.h"
#include "installer/installer_context.h"

namespace fs = std::filesystem;
using namespace zh;
using namespace zh::log;

namespace {

// The field is the part of the path after its last separator, a colon and the line number, brought
// to 30 characters: shorter text is padded with spaces, longer text is shortened in the middle.
TEST(InstallerLogLayout, SourceField) {
  struct Case {
    const char* path;
    int line;
    const char* field;
  } cases[] = {
      {"C:\\src\\ZaraziHelper", 633, "ZaraziHelper:633              "},
      {"/a/b/file.cpp", 7, "file.cpp:7                    "},
      {"no_separator", 1, "no_separator:1                "},
      // 40 characters: first 3, "...", last 24.
      {"C:\\x\\abcdefghijklmnopqrstuvwxyz0123456789abc.cpp", 1, "abc...89abc.cpp:1"},
      // Exactly 30 characters are kept as they are.
      {"abcdefghijklmnopqrstuvwxy.c", 12, "abcdefghijklmnopqrstuvwxy.c:12"},
  };
  for (const auto& c : cases) {
    std::string got = SourceField(c.path, c.line);
    EXPECT_EQ(got.size(), 30u) << c.path;
    // A table entry that is not 30 characters long marks the shortened case, which is checked in
    // three parts instead of as one string.
    if (std::string(c.field).size() == 30) {
      EXPECT_EQ(got, c.field);
    } else {
      EXPECT_EQ(got.substr(0, 3), "abc");
      EXPECT_EQ(got.substr(3, 3), "...");
      // The full text has 45 characters, so its last 24 start at index 21,
      // "vwxyz0123456789abc.cpp:1"; with "abc" and "..." that makes 3 + 3 + 24 = 30.
      EXPECT_EQ(got.substr(6),
                std::string("abcdefghijklmnopqrstuvwxyz0123456789abc.cpp:1").substr(45 - 24));
    }
  }
}

// Padding is a minimum, not a limit: "Fn" is filled up with spaces while the longer "LogWithLevel"
// stays whole. An empty message still gets its separator and line end.
TEST(InstallerLogLayout, LineFields) {
  LocalTime t{2026, 1, 2, 3, 4, 5, 6};
  std::string line =
      FormatLine(t, kError, 1234, 56, "C:\\src\\ZaraziHelper", 633, "LogWithLevel", "msg");
  EXPECT_EQ(line,
            "2026/01/02 03:04:05.006|error   |1234    |56      |ZaraziHelper:633              "
            "|LogWithLevel|msg\n");
  line = FormatLine(t, kInfo, 1, 2, "f.cpp", 3, "Fn", "");
  EXPECT_EQ(line,
            "2026/01/02 03:04:05.006|info    |1       |2       |f.cpp:3                       |Fn  "
            "      |\n");
}

TEST(InstallerLogLayout, LevelNamesAndFileNames) {
  const char* names[] = {"fault", "cpe", "error", "warning", "cp", "info", "debug"};
  // Levels count from 1, hence the index level - 1; the numbers on either side of the range have
  // no name and give a null pointer.
  for (int level = 1; level <= 7; ++level) EXPECT_STREQ(LevelName(level), names[level - 1]);
  EXPECT_EQ(LevelName(0), nullptr);
  EXPECT_EQ(LevelName(8), nullptr);
  // Only the hour goes into the name, so lines of the same hour share one file.
  EXPECT_EQ(FileName("D:\\logs\\", "app_installer", {2026, 3, 4, 5, 0, 0, 0}),
            "D:\\logs\\app_installer_2026030405.log");
  // A separator is added only where a part lacks one: the first part brings its own and it is not
  // doubled, and the result ends with one.
  EXPECT_EQ(JoinFolder({L"C:\\Users\\u\\AppData\\Roaming\\", L"Ruzavor\\ZaraziPrivate", L"Global",
                        L"Logs"}),
            L"C:\\Users\\u\\AppData\\Roaming\\Ruzavor\\ZaraziPrivate\\Global\\Logs\\");
}

// Either bound is enough by itself and both are inclusive: one byte and one millisecond short of
// them the batch still waits.
TEST(InstallerLogEcho, BatchGoesOutAtItsSizeOrItsOldestLinesAge) {
  const struct {
    size_t bytes;
    uint64_t age;
    bool due;
  } cases[] = {
      {0, 0, false},
      {1, 0, false},
      {kEchoBatchBytes - 1, kEchoBatchAgeMs - 1, false},
      {kEchoBatchBytes, 0, true},
      {kEchoBatchBytes + 5000, 0, true},  // a long line crosses the bound
      {120, kEchoBatchAgeMs, true},
      {120, kEchoBatchAgeMs + 60000, true},  // the installer slept between lines
  };
  for (const auto& c : cases)
    EXPECT_EQ(EchoBatchDue(c.bytes, c.age), c.due) << c.bytes << " bytes, " << c.age << " ms";
}

// The limit counts from the start position, and a piece ends at the last line end within it. In
// the sample the lines end at 4, 9 and 12: from 4 a limit of 8 reaches 12, while 7 reaches only 11
// and so falls back to 9.
TEST(InstallerLogEcho, DebuggerPiecesAreWholeLinesWithinTheListenersBuffer) {
  const std::string three = "aaa\nbbbb\ncc\n";  // lines of 4, 5 and 3 bytes
  const struct {
    size_t from, limit, end;
  } cases[] = {
      {0, 100, 12}, {0, 12, 12}, {0, 11, 9}, {0, 9, 9},
      {0, 8, 4},    {0, 4, 4},   {0, 2, 4},  // a line longer than the buffer goes alone, cut there
      {4, 8, 12},   {4, 7, 9},   {9, 3, 12}, {12, 5, 12},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DebugPieceEnd(three, c.from, c.limit), c.end) << c.from << " " << c.limit;
  // With no line end to stop at, the piece runs to the end of the text, 11 characters, even past
  // the limit of 4.
  EXPECT_EQ(DebugPieceEnd("no line end", 0, 4), 11u);

  // A full batch: the pieces join up to it again and each ends at a line end.
  std::string batch;
  // Line lengths vary so that piece bounds fall at different places within lines, yet stay near
  // 300 bytes, since a line longer than the buffer would come back whole and break the size check
  // below.
  for (int i = 0; batch.size() < kEchoBatchBytes; ++i)
    batch += "line " + std::to_string(i) + std::string(size_t(i % 300), 'x') + "\r\n";
  std::string joined;
  for (size_t at = 0; at < batch.size();) {
    const size_t end = DebugPieceEnd(batch, at);
    // Fatal on purpose: a piece that made no progress would keep this loop running forever.
    ASSERT_GT(end, at);
    EXPECT_LE(end - at, kDebugPieceBytes);
    EXPECT_EQ(batch[end - 1], '\n');
    joined += batch.substr(at, end - at);
    at = end;
  }
  EXPECT_EQ(joined, batch);
}

class SinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zh_sink_" + std::to_string(CurrentPid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Sink::Instance().ResetForTest();
    // The clock reads now_ at each call, so a test changes the time by assigning to it. It holds a
    // pointer to the fixture and must not be called after the fixture is gone.
    Sink::Instance().SetClock([this] { return now_; });
  }
  void TearDown() override {
    Sink::Instance().ResetForTest();
    fs::remove_all(dir_);
  }
  std::string Dir() const { return dir_.string() + "/"; }
  // A file that cannot be opened reads as empty text. A check that something is absent would then
  // pass too, so the tests pair it with one for text that must be there.
  static std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  fs::path dir_;
  // One millisecond before 11:00, so that the smallest step forward changes the hour in the file
  // name.
  LocalTime now_{2026, 12, 23, 10, 59, 59, 999};
};

TEST_F(SinkTest, HourChangeStartsNewFileAndBannerOnlyOnce) {
  auto& sink = Sink::Instance();
  sink.SetEcho(false);
  sink.SetThreshold(kInfo);
  sink.SetName("app_installer");
  sink.SetDirectory(Dir());
  ZH_LOG(kInfo) << "before the hour";
  now_ = {2026, 12, 23, 11, 0, 0, 0};
  ZH_LOG(kInfo) << "after the hour";
  std::string first = Read(dir_ / "app_installer_2026122310.log");
  std::string second = Read(dir_ / "app_installer_2026122311.log");
  // rfind with position 0 matches only at the start: the banner must be the first thing in the
  // file.
  EXPECT_EQ(first.rfind("****** new process ******\n", 0), 0u);
  EXPECT_NE(first.find("before the hour"), std::string::npos);
  EXPECT_EQ(first.find("after the hour"), std::string::npos);
  EXPECT_EQ(second.find("new process"), std::string::npos);
  EXPECT_NE(second.find("after the hour"), std::string::npos);
}

// A line must pass two gates, the global threshold and the sink's own check. Raising the global
// one to 9 opens the first gate, so the later lines show what the second still refuses.
TEST_F(SinkTest, ThresholdAndLevelsOutsideRange) {
  auto& sink = Sink::Instance();
  sink.SetEcho(false);
  sink.SetThreshold(kInfo);
  sink.SetName("t");
  sink.SetDirectory(Dir());
  ZH_LOG(kDebug) << "debug dropped";
  // Narrow text, a number and wide text go into one message; the wide character U+00E9 must arrive
  // in the file as its two UTF-8 bytes, C3 A9.
  ZH_LOG(kError) << "error kept " << 42 << L" wide \u00e9";
  ZH_LOG(0) << "level 0 dropped";
  sink.SetThreshold(9);  // only the global threshold moves
  EXPECT_EQ(g_threshold, 9);
  ZH_LOG(8) << "level 8 dropped";
  ZH_LOG(kDebug) << "debug admitted by the global threshold, refused by the sink";
  std::string text = Read(dir_ / "t_2026122310.log");
  EXPECT_EQ(text.find("dropped"), std::string::npos);
  EXPECT_EQ(text.find("refused by the sink"), std::string::npos);
  EXPECT_NE(text.find("|error   |"), std::string::npos);
  EXPECT_NE(text.find("error kept 42 wide \xc3\xa9\n"), std::string::npos);
}

TEST_F(SinkTest, NoDirectoryMeansNoFileAndAnUnopenableFileIsRetried) {
  auto& sink = Sink::Instance();
  sink.SetEcho(false);
  ZH_LOG(kInfo) << "nowhere to go";
  EXPECT_TRUE(sink.FilePath().empty());
  // The banner stays owed until a file takes it, so a line written with no folder set does not use
  // it up.
  EXPECT_TRUE(sink.BannerPending());
  // A folder that does not exist yet: lines are lost until it appears.
  sink.SetName("late");
  sink.SetDirectory(Dir() + "later/");
  ZH_LOG(kInfo) << "lost";
  fs::create_directories(dir_ / "later");
  // The next line tries the open again and succeeds. The earlier line was not kept for later, but
  // the banner was, and it still appears in the file.
  ZH_LOG(kInfo) << "found";
  std::string text = Read(dir_ / "later" / "late_2026122310.log");
  EXPECT_EQ(text.find("lost"), std::string::npos);
  EXPECT_NE(text.find("****** new process ******\n"), std::string::npos);
  EXPECT_NE(text.find("found"), std::string::npos);
}

TEST_F(SinkTest, StatusCodesAreWrittenAsEightHexDigits) {
  auto& sink = Sink::Instance();
  sink.SetEcho(false);
  sink.SetThreshold(kInfo);
  sink.SetName("hex");
  sink.SetDirectory(Dir());
  const struct {
    uint32_t value;
    const char* text;
  } cases[] = {
      {0x80004001u, "status 0x80004001\n"},  // E_NOTIMPL, not -2147467263
      {0x80070005u, "status 0x80070005\n"}, {0u, "status 0x00000000\n"},
      {0x1Fu, "status 0x0000001F\n"},       {0xFFFFFFFFu, "status 0xFFFFFFFF\n"},
  };
  // The line end in each expected text follows the last digit directly, so extra digits would fail
  // the search as surely as missing ones.
  for (const auto& c : cases) ZH_LOG(kError) << "status " << Hex{c.value};
  std::string text = Read(dir_ / "hex_2026122310.log");
  for (const auto& c : cases) EXPECT_NE(text.find(c.text), std::string::npos) << c.text;
}

}  // namespace
