#include "report/client_log/log.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <optional>

#include "common/text.h"
#include "report/base/module_pin.h"
#include "report/records/stored_config.h"

namespace minilib {

namespace {

std::atomic<bool> g_stopped{false};

const char* const kLevelNames[] = {"Info", "Info", "Warn", "Error"};

void CopyTruncated(char* dest, size_t limit, const char* src) {
  if (!src) src = "";
  size_t n = std::strlen(src);
  if (n > limit) n = limit;
  std::memcpy(dest, src, n);
  dest[n] = '\0';
}

// Moved by the open file, never by name: installers write to one log at
// once, and the file at the name may be a new one another installer started
// (its lines would become the backup and the old log would be lost). A move
// that fails leaves the log as it is, to grow until a later try.
std::wstring BackupPath(const std::wstring& path) { return path + L".bak"; }

void RotateFile(FILE* file, const std::wstring& path) {
  MoveOpenLogFile(file, path, BackupPath(path));
}

// Held by one batch's writer, in whichever process: the append at the current
// end, the size check and the rotation it decides are one step. Two
// installers appending at once would otherwise both write at the end they
// saw, one over the other, and two rotations could cross.
//
// The wait is bounded: an installer's unload waits for this thread, so a
// holder that keeps the lock (stopped in a debugger, say) costs the log its
// safety for the batches written without it, never the installer its time.
// After one wait ran out, the next ones are short until the lock is had
// again. A killed holder's lock goes with its handles.
constexpr auto kLockWait = std::chrono::milliseconds(1000);
constexpr auto kLockWaitAfterTimeout = std::chrono::milliseconds(50);

class BatchLock {
 public:
  BatchLock(FILE* file, std::chrono::milliseconds& wait) : file_(file) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!(held_ = TryLockLogFile(file_)) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    wait = held_ ? kLockWait : kLockWaitAfterTimeout;
    if (!held_) NoteUnlockedWrite();
  }
  ~BatchLock() { Release(); }
  BatchLock(const BatchLock&) = delete;
  BatchLock& operator=(const BatchLock&) = delete;
  void Release() {
    if (held_) UnlockLogFile(file_);
    held_ = false;
  }

 private:
  FILE* file_;
  bool held_ = false;
};

// Puts text at the end of the log now at path and rotates it once past its
// size. file is the stream to write next (nullptr when none could be opened),
// kept current even when a step throws. When another installer has rotated
// the file this one holds, the text goes to the new log, not into the backup,
// which a later rotation would replace (unless the new one cannot be opened).
// A file removed or moved anywhere else (its folder emptied by an uninstaller,
// say) is written where it is: nothing is created at the name for it.
// reopen: after a rotation, open the new log (not for the end line).
// wait: the lock's bound, kept by the caller from batch to batch.
void AppendBatch(FILE*& file, const std::wstring& path, std::string_view text, bool reopen,
                 std::chrono::milliseconds& wait) {
  std::optional<BatchLock> lock;
  lock.emplace(file, wait);
  // Only a log past its size is ever rotated: below it, the name is not
  // looked up for each batch (nor at the end line, which can come as the
  // process's objects are being destroyed).
  const std::wstring backup = BackupPath(path);
  auto rotated_away = [&] {
    return std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) > kRotateSize &&
           !IsLogFileAt(file, path) && IsLogFileAt(file, backup);
  };
  // A few tries: each new file could have been rotated before it was locked.
  for (int tries = 0; tries < 4 && rotated_away(); ++tries) {
    FILE* current = OpenLogFile(path);
    if (!current) break;  // written where it was: kept until that is rotated
    lock.reset();
    std::fclose(file);
    file = current;
    lock.emplace(file, wait);
  }
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
  if (std::ftell(file) > kRotateSize) {
    RotateFile(file, path);
    lock.reset();
    std::fclose(file);
    file = nullptr;
    // Never emptied: another installer's lines may already be in it.
    if (reopen) file = OpenLogFile(path);
  }
}

// The process-wide logger; never freed, so that a late record racing the
// stop still finds a valid object.
std::atomic<Logger*> g_logger{nullptr};
std::atomic<bool> g_abandoned{false};
std::mutex g_stop_mutex;

// Tears the process-wide logger down when the module's objects are destroyed,
// unless the unload callback has done so already or the process is ending
// without its threads.
struct ProcessLoggerStopper {
  ~ProcessLoggerStopper() {
    if (!g_abandoned) StopProcessLogger();
  }
};
ProcessLoggerStopper g_stopper;

}  // namespace

const char* LevelName(int32_t level) {
  return level >= 0 && level <= 3 ? kLevelNames[level] : kLevelNames[1];
}

std::string_view SourceBaseName(std::string_view file) {
  auto cut = file.find_last_of("\\/");
  return cut == std::string_view::npos ? file : file.substr(cut + 1);
}

std::string FormatTime(const LocalTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d:%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  return buf;
}

std::string FormatLogLine(const LogEntry& e) {
  std::string base(SourceBaseName(e.file));
  char fields[512];
  std::snprintf(fields, sizeof fields, " [tid=%d][%s][%s:%s@:%d] ", int(e.thread_id),
                LevelName(e.level), base.c_str(), e.function, int(e.line));
  return ToTextMode(FormatTime(e.time) + fields + zh::WideToUtf8(e.message) + "\n");
}

std::string FormatEndLine(const LocalTime& t) { return ToTextMode(FormatTime(t) + " End...\n"); }

std::string ToTextMode(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::wstring ProcessLogPath() {
  const std::string& dir = dovaze::StoredConfig().data_dir;
  std::wstring base = dir.empty() ? ExecutableDirectory() : zh::Utf8ToWide(dir);
  return base + kPathSeparator + L"dovaze_report.log";
}

bool LoggingStopped() { return g_stopped; }

void StopProcessLogger() {
  std::lock_guard lock(g_stop_mutex);
  g_stopped = true;
  if (Logger* logger = g_logger.load()) logger->Stop();
}

void AbandonProcessLogger() {
  g_abandoned = true;
  g_stopped = true;
}

Logger::Logger(std::wstring path) : path_(std::move(path)) { start(); }

Logger::~Logger() { Stop(); }

Logger& Logger::Get() {
  static Logger* instance = [] {
    // The writer thread runs module code until it is joined.
    dovaze::PinModule();
    auto* logger = new Logger(ProcessLogPath());
    g_logger = logger;
    return logger;
  }();
  return *instance;
}

void Logger::start() {
  writer_ = std::thread([this] { WriterLoop(); });
  try {
    Submit(kLevelStart, __FILE__, "minilib::Logger::start", __LINE__, CurrentThreadId(),
           L"Start...");
  } catch (...) {
    Stop();  // a running writer must be joined before the logger can fail
    throw;
  }
}

void Logger::Submit(int32_t level, const char* file, const char* function, int32_t line,
                    uint32_t thread_id, std::wstring message) {
  auto entry = std::make_unique<LogEntry>();
  entry->level = level;
  CopyTruncated(entry->file, kFileNameCopy, file);
  CopyTruncated(entry->function, kFunctionNameCopy, function);
  entry->line = line;
  entry->thread_id = thread_id;
  entry->message = std::move(message);
  entry->time = LocalTimeNow();
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(entry));
  }
  cv_.notify_one();
}

void Logger::Stop() {
  {
    // Under the mutex, so the writer cannot miss the wake-up between its
    // check and its wait.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  if (writer_.joinable()) writer_.join();
}

void Logger::WriterLoop() {
  // Nothing may end the writer but a stop: an exception on this thread would
  // end the installer, and a writer gone early would leave Stop's join and
  // the queue waiting. What cannot be written (no memory for a line, a file
  // that cannot be opened) is lost, as with an unwritable file.
  FILE* file = nullptr;
  auto lock_wait = kLockWait;
  try {
    file = OpenLogFile(path_);
  } catch (...) {
  }
  for (;;) {
    try {
      std::deque<std::unique_ptr<LogEntry>> batch;
      {
        std::unique_lock lock(mutex_);
        while (!stop_ && queue_.empty()) cv_.wait_for(lock, std::chrono::seconds(1));
        batch.swap(queue_);
      }
      if (file && !batch.empty()) {
        // Formatted first: the lock is held for the write alone.
        std::string text;
        for (auto& entry : batch) text += FormatLogLine(*entry);
        // Rotated before a stop is looked at: lines that come after the one
        // that crossed the size go to the new file whether or not a stop is
        // pending.
        AppendBatch(file, path_, text, true, lock_wait);
        lines_written_ += batch.size();
      }
      batch.clear();
      if (stop_) {
        // Lines submitted while the last batch was written still go out.
        std::lock_guard lock(mutex_);
        if (queue_.empty()) break;
      }
    } catch (...) {
      // The batch in hand is lost; the next one is waited for as ever.
      if (stop_) break;
    }
  }
  if (file) {
    try {
      AppendBatch(file, path_, FormatEndLine(LocalTimeNow()), false, lock_wait);
    } catch (...) {
    }
    if (file) std::fclose(file);
  }
}

void LogCaught(const char* function) noexcept {
  // The kind is not named: the DLL's size budget has no room for the type
  // matching, and where it was caught says what failed.
  try {
    LOG_ERROR(function) << "exception caught, the step is given up";
  } catch (...) {
  }
}

LogRecord::LogRecord(int32_t level, const char* file, const char* function, int32_t line)
    : level_(level), file_(file), function_(function), line_(line), thread_id_(CurrentThreadId()) {
  message_.reserve(512);
}

LogRecord::~LogRecord() {
  if (g_stopped) return;
  // A destructor must not throw: a line that cannot be queued (no memory, no
  // writer thread) is lost, as an unwritable file loses it.
  try {
    Logger::Get().Submit(level_, file_, function_, line_, thread_id_, std::move(message_));
  } catch (...) {
  }
}

LogRecord& LogRecord::operator<<(std::wstring_view text) {
  message_ += text;
  return *this;
}

LogRecord& LogRecord::operator<<(std::string_view utf8) {
  message_ += zh::Utf8ToWide(utf8);
  return *this;
}

LogRecord& LogRecord::operator<<(unsigned value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u", value);
  return *this << std::string_view(buf);
}

}  // namespace minilib
