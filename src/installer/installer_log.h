#pragma once
// The installer's own log: "|"-separated fixed-width lines in an hourly file.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

namespace zh::log {

enum Level : int { kFault = 1, kCpe = 2, kError = 3, kWarning = 4, kCp = 5, kInfo = 6, kDebug = 7 };

// Read by every call site before it builds a record, so suppressed levels
// cost nothing.
extern int32_t g_threshold;
inline bool Admits(int level) { return level <= g_threshold; }

const char* LevelName(int level);  // nullptr outside 1..7

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};

// Pure layout helpers.
std::string SourceField(std::string_view path, int line);
std::string FormatLine(const LocalTime& t, int level, uint32_t pid, uint32_t tid,
                       std::string_view source, int line, std::string_view function,
                       std::string_view message);
std::string FileName(std::string_view directory, std::string_view name, const LocalTime& t);
// Joins the parts with exactly one "\" between them and a trailing "\".
std::wstring JoinFolder(std::initializer_list<std::wstring_view> parts);

// The echo gathers lines and hands them out in one write per batch: under
// Wine a write to standard output costs as much whatever its length. A batch
// goes out once it holds kEchoBatchBytes, or once its oldest line has waited
// kEchoBatchAgeMs (asked as a line comes), so a long call still shows its
// progress; and at the end of every export call (FlushEcho).
inline constexpr size_t kEchoBatchBytes = 64 * 1024;
inline constexpr uint64_t kEchoBatchAgeMs = 200;
bool EchoBatchDue(size_t bytes, uint64_t oldestAgeMs);
// A debugger listener's buffer takes kDebugPieceBytes of text a message, the
// rest is cut off: the end of the longest run of whole lines from `from` that
// fits, or of one line when even that one does not.
inline constexpr size_t kDebugPieceBytes = 4096 - 4 - 1;
size_t DebugPieceEnd(std::string_view lines, size_t from, size_t limit = kDebugPieceBytes);

// The open log file; one variant per platform.
class LogFile {
 public:
  LogFile();
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  bool Open(const std::string& utf8Path);  // append, share read only, create if missing
  bool IsOpen() const;
  void Write(std::string_view data);  // handed to the system at once
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

LocalTime NowLocal();
uint32_t CurrentPid();
uint32_t CurrentTid();
// Standard output and debugger output, whole lines; never throws (the echo's
// own thread calls it).
void EchoLines(const std::string& lines) noexcept;
bool CreateDirectories(const std::wstring& folder);  // parents first

class Sink {
 public:
  static Sink& Instance();

  void SetThreshold(int level);  // 1..7 set both; other values only the global
  void SetEcho(bool on);         // what was gathered goes out first
  void SetDirectory(const std::string& directory);
  void SetName(const std::string& name);
  void Write(const std::string& line, int level);
  void FlushEcho();
  // Only when no other thread is writing: for a process that is ending.
  void FlushEchoIfFree();

  LocalTime Now() const { return clock_ ? clock_() : NowLocal(); }
  const std::string& FilePath() const { return filePath_; }
  bool BannerPending() const { return bannerPending_; }
  // Tests: freeze the clock, start from a fresh state.
  void SetClock(std::function<LocalTime()> clock) { clock_ = std::move(clock); }
  void SetTicks(std::function<uint64_t()> ticks) { ticks_ = std::move(ticks); }
  void ResetForTest();

 private:
  Sink() = default;
  void Flush();
  void FlushEchoLocked();
  void HandOff();
  void WriterLoop();
  void StopWriter();
  uint64_t Ticks() const;
  std::string ComputePath() const;
  void OpenAt(const std::string& path);

  bool echo_ = true;
  bool bannerPending_ = true;
  LogFile file_;
  int threshold_ = 7;
  std::string directory_;
  std::string filePath_;
  std::string name_ = "kro";
  std::string pending_;
  std::function<LocalTime()> clock_;
  std::function<uint64_t()> ticks_;  // milliseconds, steady
  std::string echoed_;               // whole lines not yet echoed
  uint64_t echoedSince_ = 0;         // when the oldest of them came
  // Lines come from the installer's threads (sections, pages) and the unload;
  // recursive, as it always let a line written while writing one through.
  std::recursive_mutex mutex_;
  // The writer of the batches due within a call, and the one handed to it.
  std::thread writer_;
  std::mutex writerMutex_;
  std::condition_variable writerWake_, writerIdle_;
  std::string queued_;
  bool writerStop_ = false;
};

// The sink's FlushEcho when it exists; never throws.
void FlushEcho() noexcept;
void FlushEchoIfFree() noexcept;

// A status code (an HRESULT) as the system documents it: "0x80004001".
struct Hex {
  uint32_t value;
};

// One record under construction; completing it (end of scope) writes the line.
class LogRecord {
 public:
  LogRecord(int level, const char* file, int line, const char* function)
      : level_(level), file_(file), line_(line), function_(function) {}
  ~LogRecord();
  LogRecord(const LogRecord&) = delete;
  LogRecord& operator=(const LogRecord&) = delete;

  LogRecord& operator<<(const char* s) {
    if (s) text_ += s;
    return *this;
  }
  LogRecord& operator<<(std::string_view s) {
    text_ += s;
    return *this;
  }
  LogRecord& operator<<(const std::string& s) {
    text_ += s;
    return *this;
  }
  LogRecord& operator<<(const wchar_t* s);
  LogRecord& operator<<(std::wstring_view s);
  LogRecord& operator<<(const std::wstring& s) { return *this << std::wstring_view(s); }
  LogRecord& operator<<(char c) {
    text_ += c;
    return *this;
  }
  LogRecord& operator<<(Hex h);
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, char> &&
                                          !std::is_same_v<T, wchar_t> && !std::is_same_v<T, bool>,
                                      int> = 0>
  LogRecord& operator<<(T v) {
    text_ += std::to_string(v);
    return *this;
  }

 private:
  int level_;
  const char* file_;
  int line_;
  const char* function_;
  std::string text_;
};

}  // namespace zh::log

// ZH_LOG(zh::log::kError) << "text " << value;  Nothing is formatted when the
// level is above the threshold.
#define ZH_LOG(level)              \
  if (!::zh::log::Admits(level)) { \
  } else                           \
    ::zh::log::LogRecord((level), __FILE__, __LINE__, __func__)
#define ZH_LOG_AS(level, function) \
  if (!::zh::log::Admits(level)) { \
  } else                           \
    ::zh::log::LogRecord((level), __FILE__, __LINE__, (function))
