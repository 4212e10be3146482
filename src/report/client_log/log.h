#pragma once
// The report client's own log: any thread composes a LogRecord; one writer
// thread appends the lines to "dovaze_report.log" and rotates it at 8 MiB.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "report/client_log/log_platform.h"

namespace minilib {

enum LogLevel : int32_t { kLevelStart = 0, kLevelInfo = 1, kLevelWarn = 2, kLevelError = 3 };

inline constexpr long kRotateSize = 8388608;
inline constexpr size_t kFileNameCopy = 255;
inline constexpr size_t kFunctionNameCopy = 127;

struct LogEntry {
  int32_t level = 0;
  char file[kFileNameCopy + 1] = {};
  char function[kFunctionNameCopy + 1] = {};
  int32_t line = 0;
  uint32_t thread_id = 0;
  LocalTime time{};
  std::wstring message;
};

const char* LevelName(int32_t level);
std::string_view SourceBaseName(std::string_view file);
std::string FormatTime(const LocalTime& t);
// One line as stored: time, the bracketed fields, the message, CR LF.
std::string FormatLogLine(const LogEntry& entry);
std::string FormatEndLine(const LocalTime& t);
// Line feeds become CR LF, as a text-mode file stores them.
std::string ToTextMode(std::string_view text);

// The file the process-wide logger writes: data_dir (or the executable's
// directory when it is empty) and "dovaze_report.log".
std::wstring ProcessLogPath();

class Logger {
 public:
  // Starts the writer thread and queues the "Start..." line.
  explicit Logger(std::wstring path);
  // Stops the writer, which writes what is queued and the end line.
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // The process-wide logger, created on the first finished record.
  static Logger& Get();

  void Submit(int32_t level, const char* file, const char* function, int32_t line,
              uint32_t thread_id, std::wstring message);
  const std::wstring& path() const { return path_; }
  // Lines the writer has put into the file so far.
  size_t lines_written() const { return lines_written_; }

  // Sets the stop flag and joins the writer once it has written what is
  // queued and the end line. Call it only while the writer can still run.
  void Stop();

 private:
  void start();
  void WriterLoop();

  std::wstring path_;
  std::thread writer_;
  std::condition_variable cv_;
  std::mutex mutex_;
  std::deque<std::unique_ptr<LogEntry>> queue_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> lines_written_{0};
};

// Set when the process-wide logger is torn down; records are dropped after.
bool LoggingStopped();

// Ends the process-wide logger in order: its writer writes what is queued and
// the end line, then is joined. Later records are dropped. Called when the
// host is about to unload the library, while every thread still runs.
void StopProcessLogger();

// The process is ending and the system has already ended the writer: only
// drop later records. Waiting for the writer, or taking a lock it may have
// held, would hang the exit.
void AbandonProcessLogger();

// From inside a catch block: logs the exception being handled. Never throws;
// the line is lost when the log cannot take it.
void LogCaught(const char* function) noexcept;

class LogRecord {
 public:
  LogRecord(int32_t level, const char* file, const char* function, int32_t line);
  ~LogRecord();
  LogRecord(const LogRecord&) = delete;
  LogRecord& operator=(const LogRecord&) = delete;

  LogRecord& operator<<(std::wstring_view text);
  LogRecord& operator<<(const wchar_t* text) { return *this << std::wstring_view(text); }
  LogRecord& operator<<(std::string_view utf8);
  LogRecord& operator<<(const char* utf8) { return *this << std::string_view(utf8); }
  LogRecord& operator<<(const std::string& utf8) { return *this << std::string_view(utf8); }
  LogRecord& operator<<(unsigned value);

  const std::wstring& message() const { return message_; }

 private:
  std::wstring message_;
  int32_t level_;
  const char* file_;
  const char* function_;
  int32_t line_;
  uint32_t thread_id_;
};

}  // namespace minilib

#define MINILIB_LOG(level, function) ::minilib::LogRecord(level, __FILE__, function, __LINE__)
#define LOG_INFO(function) MINILIB_LOG(::minilib::kLevelInfo, function)
#define LOG_ERROR(function) MINILIB_LOG(::minilib::kLevelError, function)
