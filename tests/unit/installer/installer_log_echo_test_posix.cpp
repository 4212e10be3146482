// The echo's batches as they reach the process's real standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "installer/installer_log.h"

namespace fs = std::filesystem;
using namespace zh::log;

namespace {

class EchoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = fs::temp_directory_path() /
            ("zh_echo_" + std::to_string(CurrentPid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Sink::Instance().ResetForTest();
    Sink::Instance().SetClock([] { return LocalTime{2026, 12, 23, 10, 0, 0, 0}; });
    Sink::Instance().SetTicks([this] { return ticks_; });
    std::fflush(stdout);
    saved_ = dup(1);
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    close(fd);
  }
  // Standard output back before anything is asserted: a failure prints there.
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    saved_ = -1;
  }
  void TearDown() override {
    Restore();
    Sink::Instance().ResetForTest();
    fs::remove(path_);
  }
  // The output's size once it holds `size` bytes (or after ten seconds).
  size_t WaitFor(size_t size) const {
    for (int i = 0; i < 10000 && Out().size() < size; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Out().size();
  }
  std::string Out() const {
    std::ifstream f(path_, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static std::string Line(const std::string& text) {
    return FormatLine({2026, 12, 23, 10, 0, 0, 0}, kInfo, CurrentPid(), CurrentTid(),
                      "installer_log_echo_test_posix.cpp", 0, "TestBody", text);
  }

  fs::path path_;
  int saved_ = -1;
  uint64_t ticks_ = 1000;
};

// The message part of every line, in the order they reached the output.
std::vector<std::string> Messages(const std::string& out) {
  std::vector<std::string> messages;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    messages.push_back(line.substr(line.rfind('|') + 1));
  return messages;
}

TEST_F(EchoTest, LinesWaitForTheCallsEndTheirAgeOrTheBatchSize) {
  std::vector<size_t> seen;
  ZH_LOG(kInfo) << "one";
  ticks_ += kEchoBatchAgeMs - 1;
  ZH_LOG(kInfo) << "two";
  seen.push_back(Out().size());  // both still gathered
  Sink::Instance().FlushEcho();
  seen.push_back(Out().size());
  Sink::Instance().FlushEcho();  // nothing twice
  seen.push_back(Out().size());

  ZH_LOG(kInfo) << "three";
  ticks_ += kEchoBatchAgeMs;
  seen.push_back(Out().size());
  ZH_LOG(kInfo) << "four";  // three has waited long enough: both go
  // Batches due within a call go out from a thread of their own: waited for
  // here as the output, never by a time.
  seen.push_back(WaitFor(seen.back() + Line("three").size() + Line("four").size()));

  const std::string filler(1000, 'f');
  const size_t lines = (kEchoBatchBytes + Line(filler).size() - 1) / Line(filler).size();
  for (size_t i = 0; i + 1 < lines; ++i) ZH_LOG(kInfo) << filler;
  seen.push_back(Out().size());  // one line short of the batch's size
  ZH_LOG(kInfo) << filler;
  const size_t full = WaitFor(seen.back() + lines * Line(filler).size()) - seen.back();
  ZH_LOG(kInfo) << "after the batch";
  seen.push_back(Out().size());
  Sink::Instance().SetEcho(false);  // what was gathered goes out first
  const std::string out = Out();
  ZH_LOG(kInfo) << "not echoed";
  const size_t after = Out().size();
  Restore();

  EXPECT_EQ(seen[0], 0u);
  EXPECT_EQ(seen[1], 2 * Line("one").size());
  EXPECT_EQ(seen[2], seen[1]);
  EXPECT_EQ(seen[3], seen[2]);
  EXPECT_EQ(seen[4], seen[3] + Line("three").size() + Line("four").size());
  // The batch went out at the line that took it to its size, not before.
  EXPECT_EQ(seen[5], seen[4]);
  EXPECT_EQ(full, lines * Line(filler).size());
  EXPECT_EQ(seen[6], seen[5] + full);  // the next line waits for the next batch
  EXPECT_EQ(after, out.size());
  std::string want = Line("one") + Line("two") + Line("three") + Line("four");
  for (size_t i = 0; i < lines; ++i) want += Line(filler);
  want += Line("after the batch");
  // Byte for byte what the lines were, in their order. (The line numbers
  // differ: compare with them cut out.)
  auto cut = [](const std::string& text) {
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      const size_t source =
          line.find('|', line.find('|', line.find('|', line.find('|') + 1) + 1) + 1);
      out += line.substr(0, source) + line.substr(line.find('|', source + 1)) + "\n";
    }
    return out;
  };
  EXPECT_EQ(cut(out), cut(want));
}

TEST_F(EchoTest, LinesOfSeveralThreadsComeWholeAndInEachThreadsOrder) {
  Sink::Instance().SetTicks(nullptr);  // the real clock: batches by age as well
  constexpr int kThreads = 4, kLines = 3000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        ZH_LOG(kInfo) << "thread " << t << " line " << i << " " << std::string(size_t(i % 97), 'x');
    });
  for (auto& th : threads) th.join();
  Sink::Instance().FlushEcho();
  const std::string out = Out();
  Restore();

  std::vector<int> next(kThreads, 0);
  size_t count = 0;
  for (const std::string& m : Messages(out)) {
    int t = -1, i = -1;
    char tail[128] = {};
    ASSERT_GE(std::sscanf(m.c_str(), "thread %d line %d %127s", &t, &i, tail), 2) << m;
    ASSERT_TRUE(t >= 0 && t < kThreads) << m;
    EXPECT_EQ(i, next[size_t(t)]) << m;
    EXPECT_EQ(m, "thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                     std::string(size_t(i % 97), 'x'));
    next[size_t(t)] = i + 1;
    ++count;
  }
  EXPECT_EQ(count, size_t(kThreads * kLines));
  EXPECT_EQ(out.back(), '\n');
}

}  // namespace
