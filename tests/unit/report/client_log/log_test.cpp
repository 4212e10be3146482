#include "report/client_log/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "collector_fixture.h"
#include "common/text.h"
#include "self_process.h"

namespace {

using testing_collector::SleepMs;
using testing_collector::TempDir;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

minilib::LogEntry Entry(int level, const char* file, const char* function, std::wstring message) {
  minilib::LogEntry e;
  e.level = level;
  std::snprintf(e.file, sizeof e.file, "%s", file);
  std::snprintf(e.function, sizeof e.function, "%s", function);
  e.line = 42;
  e.thread_id = 7;
  e.time = {2024, 1, 2, 3, 4, 5, 6};
  e.message = std::move(message);
  return e;
}

void WaitWritten(const minilib::Logger& logger, size_t lines) {
  for (int i = 0; i < 60000 && logger.lines_written() < lines; ++i) SleepMs(1);
}

TEST(ClientLogFormat, LinesAsStored) {
  struct Case {
    int level;
    const char* file;
    std::wstring message;
    std::string expected;
  } cases[] = {
      {0, "C:\\src\\log\\log.cpp", L"Start...",
       "2024-01-02 03:04:05:006 [tid=7][Info][log.cpp:Fn@:42] Start...\r\n"},
      {1, "/work/src/a.cpp", L"x", "2024-01-02 03:04:05:006 [tid=7][Info][a.cpp:Fn@:42] x\r\n"},
      {2, "plain.cpp", L"w", "2024-01-02 03:04:05:006 [tid=7][Warn][plain.cpp:Fn@:42] w\r\n"},
      {3, "e.cpp", L"two\nlines",
       "2024-01-02 03:04:05:006 [tid=7][Error][e.cpp:Fn@:42] two\r\nlines\r\n"},
      {1, "u.cpp", zh::Utf8ToWide("\xC3\xA9t\xC3\xA9 \xE6\x97\xA5"),
       "2024-01-02 03:04:05:006 [tid=7][Info][u.cpp:Fn@:42] \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(minilib::FormatLogLine(Entry(c.level, c.file, "Fn", c.message)), c.expected);
  EXPECT_EQ(minilib::FormatEndLine({2024, 12, 31, 23, 59, 58, 999}),
            "2024-12-31 23:59:58:999 End...\r\n");
}

TEST(ClientLogFormat, RecordAppendsConvertedPieces) {
  minilib::LogRecord record(minilib::kLevelInfo, __FILE__, "Fn", __LINE__);
  record << "a=" << 4294967295u << L", wide" << std::string(" \xC3\xA9");
  EXPECT_EQ(zh::WideToUtf8(record.message()), "a=4294967295, wide \xC3\xA9");
}

TEST(ClientLogWriter, StartFirstEndLastNonAsciiKept) {
  TempDir dir;
  std::string path = dir.File("dovaze_report.log");
  {
    minilib::Logger logger(zh::Utf8ToWide(path));
    logger.Submit(2, "C:\\x\\y.cpp", "TransportMgr::InitRequestStorage", 9,
                  minilib::CurrentThreadId(), zh::Utf8ToWide("caf\xC3\xA9 \xE2\x82\xAC"));
  }
  std::string text = ReadAll(path);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find("[Info][log.cpp:minilib::Logger::start@:"), std::string::npos);
  EXPECT_LT(text.find("] Start...\r\n"), text.find("caf"));
  EXPECT_NE(
      text.find("[Warn][y.cpp:TransportMgr::InitRequestStorage@:9] caf\xC3\xA9 \xE2\x82\xAC\r\n"),
      std::string::npos);
  EXPECT_TRUE(text.ends_with(" End...\r\n"));
}

TEST(ClientLogWriter, RotatesPastEightMebibytesReplacingBackup) {
  TempDir dir;
  std::string path = dir.File("dovaze_report.log");
  std::ofstream(dir.File("dovaze_report.log.bak")) << "old backup";
  // 1053 bytes a line: just under 8 MiB with the start line, so no batch
  // boundary can rotate early; one more line crosses it.
  const std::wstring big(1000, L'x');
  const size_t lines = 7966;
  {
    minilib::Logger logger(zh::Utf8ToWide(path));
    for (size_t i = 0; i < lines; ++i) logger.Submit(1, "f.cpp", "Fn", 1, 1, big);
    WaitWritten(logger, lines + 1);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak") && ReadAll(path + ".bak") != "old backup");
    logger.Submit(1, "f.cpp", "Fn", 1, 1, std::wstring(2000, L'x'));
    WaitWritten(logger, lines + 2);
    ASSERT_EQ(logger.lines_written(), lines + 2);
    logger.Submit(1, "f.cpp", "Fn", 1, 1, L"after rotation");
  }
  std::string backup = ReadAll(path + ".bak");
  std::string current = ReadAll(path);
  EXPECT_GT(backup.size(), size_t(minilib::kRotateSize));
  EXPECT_EQ(backup.find("old backup"), std::string::npos);
  EXPECT_NE(backup.find("] Start...\r\n"), std::string::npos);
  EXPECT_EQ(current.find("xxxx"), std::string::npos);
  EXPECT_NE(current.find("] after rotation\r\n"), std::string::npos);
  EXPECT_TRUE(current.ends_with(" End...\r\n"));
}

// A run whose last batch leaves the file at exactly 8 MiB (no rotation yet)
// and whose end line then takes it past: rotated all the same, or the next
// run would go on appending to a file past its size.
TEST(ClientLogWriter, EndLineThatTakesTheFilePastEightMebibytesRotates) {
  TempDir dir;
  // The start line this thread's logger writes, measured on a file of its own.
  size_t start_line = 0;
  {
    minilib::Logger probe(zh::Utf8ToWide(dir.File("probe.log")));
    WaitWritten(probe, 1);
    start_line = std::filesystem::file_size(dir.File("probe.log"));
  }
  ASSERT_GT(start_line, 0u);
  const std::string path = dir.File("dovaze_report.log");
  const size_t filler = size_t(minilib::kRotateSize) - start_line;
  std::ofstream(path, std::ios::binary) << std::string(filler, 'x');
  {
    minilib::Logger logger(zh::Utf8ToWide(path));
    WaitWritten(logger, 1);
    ASSERT_EQ(std::filesystem::file_size(path), size_t(minilib::kRotateSize));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  std::string backup = ReadAll(path + ".bak");
  EXPECT_GT(backup.size(), size_t(minilib::kRotateSize));
  EXPECT_EQ(backup.find_first_not_of('x'), filler);
  EXPECT_TRUE(backup.ends_with(" End...\r\n"));
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Two installers writing one log, as two writers on one path: whichever
// rotates, the full log becomes the backup and no line of either is lost.
TEST(ClientLogWriter, RotationWhileAnotherWriterHoldsTheLogKeepsTheOldLog) {
  TempDir dir;
  const std::string path = dir.File("dovaze_report.log");
  const size_t filler = size_t(minilib::kRotateSize) - 10;
  std::ofstream(path, std::ios::binary) << std::string(filler, 'x');
  {
    minilib::Logger first(zh::Utf8ToWide(path));
    minilib::Logger second(zh::Utf8ToWide(path));
    WaitWritten(first, 1);
    WaitWritten(second, 1);
    first.Submit(1, "f.cpp", "Fn", 1, 1, L"from first");
    second.Submit(1, "f.cpp", "Fn", 1, 1, L"from second");
    WaitWritten(first, 2);
    WaitWritten(second, 2);
  }
  std::string backup = ReadAll(path + ".bak");
  std::string both = backup + ReadAll(path);
  ASSERT_GT(backup.size(), filler);
  EXPECT_EQ(backup.find_first_not_of('x'), filler);
  EXPECT_EQ(Count(both, "] Start...\r\n"), 2u);
  EXPECT_EQ(Count(both, "] from first\r\n"), 1u);
  EXPECT_EQ(Count(both, "] from second\r\n"), 1u);
  EXPECT_EQ(Count(both, " End...\r\n"), 2u);
}

// Installers writing one log at once, each a process of its own: the child
// side. Started by the case below with ZH_CLIENT_LOG_WRITER set to
// "folder|number|lines"; it writes its start line, says it is ready, waits
// for the go and writes its numbered lines.
constexpr const char* kWriterVariable = "ZH_CLIENT_LOG_WRITER";

// Each line's padding: lengths vary, and every hundredth line is longer than
// a stream buffer, so that one line can take more than one write.
size_t PadOf(int writer, int number) {
  return number % 100 == 99 ? 5000 : size_t(number * 37 + writer * 11) % 300;
}

std::wstring NumberedLine(int writer, int number) {
  return L"p" + std::to_wstring(writer) + L" n" + std::to_wstring(number) + L" " +
         std::wstring(PadOf(writer, number), L'a') + L".";
}

bool WaitForFile(const std::string& path, int seconds) {
  for (int i = 0; i < seconds * 1000; i += 2) {
    if (std::filesystem::exists(path)) return true;
    SleepMs(2);
  }
  return false;
}

TEST(ClientLogWriterChild, WritesNumberedLines) {
  const char* given = std::getenv(kWriterVariable);
  if (!given) GTEST_SKIP() << "a child of ClientLogWriter.ProcessesAppendingAtOnceLoseNoLine";
  std::stringstream in(given);
  std::string folder, writer_text, lines_text;
  std::getline(in, folder, '|');
  std::getline(in, writer_text, '|');
  std::getline(in, lines_text, '|');
  const int writer = std::atoi(writer_text.c_str()), lines = std::atoi(lines_text.c_str());
  ASSERT_GT(lines, 0) << given;
  const std::string sep = folder.find('\\') != std::string::npos ? "\\" : "/";
  minilib::Logger logger(zh::Utf8ToWide(folder + sep + "dovaze_report.log"));
  WaitWritten(logger, 1);
  std::ofstream(folder + sep + "ready" + writer_text) << "ready";
  ASSERT_TRUE(WaitForFile(folder + sep + "go", 120));
  for (int n = 0; n < lines; ++n) {
    logger.Submit(1, "f.cpp", "Fn", 1, 1, NumberedLine(writer, n));
    // Pauses now and then, so the writer puts out many batches.
    if (n % 25 == 24) SleepMs(1);
  }
}

// What a log and its backup hold, line by line.
struct LogCheck {
  int starts = 0, ends = 0;
  std::vector<std::vector<int>> seen;  // per writer, the numbers in file order
  std::vector<std::string> bad;        // lines of no known form (a few)
};

bool Digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "2024-01-02 03:04:05:006 " at the start.
bool TimePrefix(std::string_view line) {
  static const char kShape[] = "dddd-dd-dd dd:dd:dd:ddd ";
  if (line.size() < sizeof kShape - 1) return false;
  for (size_t i = 0; i + 1 < sizeof kShape; ++i) {
    char c = line[i];
    if (kShape[i] == 'd' ? (c < '0' || c > '9') : c != kShape[i]) return false;
  }
  return true;
}

void CheckLine(std::string_view line, LogCheck& check) {
  auto bad = [&] {
    if (check.bad.size() < 5) check.bad.emplace_back(line.substr(0, 120));
  };
  if (!TimePrefix(line)) return bad();
  line.remove_prefix(24);
  if (line == "End...") {
    ++check.ends;
    return;
  }
  const std::string_view tid = "[tid=";
  auto close = line.find(']');
  if (!line.starts_with(tid) || close == std::string_view::npos ||
      !Digits(line.substr(tid.size(), close - tid.size())))
    return bad();
  line.remove_prefix(close + 1);
  const std::string_view start = "[Info][log.cpp:minilib::Logger::start@:";
  if (line.starts_with(start) && line.ends_with("] Start...") &&
      Digits(line.substr(start.size(), line.size() - start.size() - 10))) {
    ++check.starts;
    return;
  }
  const std::string_view numbered = "[Info][f.cpp:Fn@:1] p";
  if (!line.starts_with(numbered)) return bad();
  line.remove_prefix(numbered.size());
  auto space = line.find(" n");
  auto pad = line.find(' ', space + 2);
  if (space == std::string_view::npos || pad == std::string_view::npos) return bad();
  std::string writer_text(line.substr(0, space)),
      number_text(line.substr(space + 2, pad - space - 2));
  if (!Digits(writer_text) || !Digits(number_text)) return bad();
  const int writer = std::atoi(writer_text.c_str()), number = std::atoi(number_text.c_str());
  if (size_t(writer) >= check.seen.size() ||
      line.substr(pad + 1) != std::string(PadOf(writer, number), 'a') + ".")
    return bad();
  check.seen[size_t(writer)].push_back(number);
}

void CheckText(std::string_view text, LogCheck& check) {
  while (!text.empty()) {
    auto end = text.find("\r\n");
    if (end == std::string_view::npos) {
      CheckLine(text, check);  // a last line cut short: of no known form
      return;
    }
    CheckLine(text.substr(0, end), check);
    text.remove_prefix(end + 2);
  }
}

// "" when every writer's lines 0..lines-1 are there once each and in order,
// every line is whole and each writer has its start and end line; else what
// was wrong.
std::string Verdict(const LogCheck& check, int writers, int lines) {
  int lost = 0, twice = 0, out_of_order = 0;
  for (const auto& seen : check.seen) {
    std::vector<int> count(size_t(lines), 0);
    for (size_t i = 0; i < seen.size(); ++i) {
      if (seen[i] < lines) ++count[size_t(seen[i])];
      if (i > 0 && seen[i] <= seen[i - 1]) ++out_of_order;
    }
    for (int c : count) {
      if (c == 0) ++lost;
      if (c > 1) twice += c - 1;
    }
  }
  if (lost == 0 && twice == 0 && out_of_order == 0 && check.bad.empty() &&
      check.starts == writers && check.ends == writers)
    return "";
  std::ostringstream out;
  out << lost << " lost, " << twice << " twice, " << out_of_order << " out of order, "
      << check.bad.size() << "+ broken (first: " << (check.bad.empty() ? "" : check.bad[0]) << "), "
      << check.starts << " start and " << check.ends << " end lines";
  return out.str();
}

// Installers (and an uninstaller) running at once append to one log, and one
// of them rotates it while the others write: every line of every process is
// found whole, exactly once and in its order, in the log or its backup, and
// the log from before is the backup's start. ZH_CLIENT_LOG_ROUNDS sets the
// rounds (the long form).
TEST(ClientLogWriter, ProcessesAppendingAtOnceLoseNoLine) {
  constexpr int kWriters = 4;
  constexpr int kLines = 3000;
  const char* rounds_text = std::getenv("ZH_CLIENT_LOG_ROUNDS");
  const int rounds = rounds_text ? std::atoi(rounds_text) : 3;
  int failed_rounds = 0;
  for (int round = 0; round < rounds; ++round) {
    TempDir dir;
    const std::string path = dir.File("dovaze_report.log");
    // Rotated soon after the writers start, and once only.
    const std::string filler = std::string(size_t(minilib::kRotateSize) - 256 * 1024, 'x') + "\r\n";
    std::ofstream(path, std::ios::binary) << filler;
    std::vector<long long> children;
    for (int w = 0; w < kWriters; ++w) {
      children.push_back(client_log_testing::StartSelf(
          "ClientLogWriterChild.WritesNumberedLines", kWriterVariable,
          dir.path() + "|" + std::to_string(w) + "|" + std::to_string(kLines)));
      ASSERT_NE(children.back(), 0) << "writer " << w << " did not start";
    }
    for (int w = 0; w < kWriters; ++w)
      EXPECT_TRUE(WaitForFile(dir.File("ready" + std::to_string(w)), 120)) << "writer " << w;
    std::ofstream(dir.File("go")) << "go";
    for (int w = 0; w < kWriters; ++w)
      EXPECT_EQ(client_log_testing::WaitSelf(children[size_t(w)], 300), 0) << "writer " << w;

    const std::string backup = ReadAll(path + ".bak");
    ASSERT_TRUE(backup.starts_with(filler)) << "the old log is not the backup, round " << round;
    LogCheck check;
    check.seen.resize(kWriters);
    CheckText(std::string_view(backup).substr(filler.size()), check);
    CheckText(ReadAll(path), check);
    const std::string verdict = Verdict(check, kWriters, kLines);
    if (!verdict.empty()) ++failed_rounds;
    EXPECT_EQ(verdict, "") << "round " << round;
  }
  EXPECT_EQ(failed_rounds, 0) << "of " << rounds << " rounds";
}

// A holder that keeps the lock (a process stopped in a debugger) holds no
// installer: the writer waits a bounded time, then writes anyway, and its
// lines all reach the file.
TEST(ClientLogWriter, ALockKeptByAnotherProcessDelaysButLosesNoLine) {
  constexpr int kLines = 200;
  TempDir dir;
  const std::string path = dir.File("dovaze_report.log");
  FILE* holder = minilib::OpenLogFile(zh::Utf8ToWide(path));
  ASSERT_NE(holder, nullptr);
  ASSERT_TRUE(minilib::TryLockLogFile(holder));
  std::ofstream(dir.File("go")) << "go";
  long long child =
      client_log_testing::StartSelf("ClientLogWriterChild.WritesNumberedLines", kWriterVariable,
                                    dir.path() + "|0|" + std::to_string(kLines));
  ASSERT_NE(child, 0);
  // Bounded: a writer that waited for ever would be ended here and fail.
  EXPECT_EQ(client_log_testing::WaitSelf(child, 120), 0);
  // Read once closed: the writer's own handle, which may rename the file,
  // keeps a reader that does not share deletion out on Windows.
  minilib::UnlockLogFile(holder);
  std::fclose(holder);
  LogCheck check;
  check.seen.resize(1);
  CheckText(ReadAll(path), check);
  EXPECT_EQ(Verdict(check, 1, kLines), "");
}

// Lines queued while the writer works through its last batch at Stop still
// go out: every line submitted before Stop is in the file, between the start
// and the end line.
TEST(ClientLogWriter, LinesQueuedBeforeStopAllReachTheFile) {
  constexpr int kThreads = 4;
  constexpr int kLines = 5000;
  for (int round = 0; round < 5; ++round) {
    TempDir dir;
    const std::string path = dir.File("dovaze_report.log");
    {
      minilib::Logger logger(zh::Utf8ToWide(path));
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&logger, t] {
          for (int i = 0; i < kLines; ++i)
            logger.Submit(1, "f.cpp", "Fn", 1, uint32_t(t), L"queued line");
        });
      }
      for (auto& thread : threads) thread.join();
      logger.Stop();
    }
    std::string text = ReadAll(path);
    size_t queued = 0;
    for (size_t at = text.find("] queued line\r\n"); at != std::string::npos;
         at = text.find("] queued line\r\n", at + 1))
      ++queued;
    EXPECT_EQ(queued, size_t(kThreads * kLines)) << "round " << round;
    EXPECT_TRUE(text.ends_with(" End...\r\n")) << "round " << round;
  }
}

TEST(ClientLogWriter, LongNamesAreCut) {
  std::string file(400, 'f'), function(300, 'g');
  TempDir dir;
  std::string path = dir.File("dovaze_report.log");
  {
    minilib::Logger logger(zh::Utf8ToWide(path));
    logger.Submit(1, file.c_str(), function.c_str(), 1, 1, L"m");
  }
  std::string text = ReadAll(path);
  EXPECT_NE(text.find("[" + std::string(255, 'f') + ":" + std::string(127, 'g') + "@:1] m"),
            std::string::npos);
}

TEST(ClientLogWriter, UnopenableFileLosesLinesQuietly) {
  TempDir dir;
  std::string path = dir.File("missing-folder/dovaze_report.log");
  {
    minilib::Logger logger(zh::Utf8ToWide(path));
    logger.Submit(3, "f.cpp", "Fn", 1, 1, L"lost");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
