#include "installer/installer_log.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "common/text.h"

namespace zh::log {

int32_t g_threshold = 7;

namespace {
constexpr const char* kLevelNames[] = {"fault", "cpe", "error", "warning", "cp", "info", "debug"};
constexpr char kBanner[] = "****** new process ******\n";

std::atomic<Sink*> g_sink{nullptr};

void Pad(std::string& out, std::string_view field, size_t width) {
  out += field;
  if (field.size() < width) out.append(width - field.size(), ' ');
}
}  // namespace

const char* LevelName(int level) {
  return level >= 1 && level <= 7 ? kLevelNames[level - 1] : nullptr;
}

std::string SourceField(std::string_view path, int line) {
  auto cut = path.find_last_of("\\/");
  std::string text(cut == std::string_view::npos ? path : path.substr(cut + 1));
  text += ':';
  text += std::to_string(line);
  if (text.size() > 30) text = text.substr(0, 3) + "..." + text.substr(text.size() - 24);
  text.resize(30, ' ');
  return text;
}

std::string FormatLine(const LocalTime& t, int level, uint32_t pid, uint32_t tid,
                       std::string_view source, int line, std::string_view function,
                       std::string_view message) {
  char time[48];
  std::snprintf(time, sizeof time, "%04d/%02d/%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  std::string out;
  out.reserve(100 + message.size());
  Pad(out, time, 23);
  out += '|';
  Pad(out, LevelName(level) ? LevelName(level) : "", 8);
  out += '|';
  Pad(out, std::to_string(pid), 8);
  out += '|';
  Pad(out, std::to_string(tid), 8);
  out += '|';
  out += SourceField(source, line);
  out += '|';
  Pad(out, function, 10);
  out += '|';
  out += message;
  out += '\n';
  return out;
}

std::string FileName(std::string_view directory, std::string_view name, const LocalTime& t) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d%02d.log", t.year, t.month, t.day, t.hour);
  std::string out(directory);
  out += name;
  out += stamp;
  return out;
}

bool EchoBatchDue(size_t bytes, uint64_t oldestAgeMs) {
  return bytes >= kEchoBatchBytes || oldestAgeMs >= kEchoBatchAgeMs;
}

size_t DebugPieceEnd(std::string_view lines, size_t from, size_t limit) {
  size_t end = from;
  while (end < lines.size()) {
    size_t next = lines.find('\n', end);
    next = next == std::string_view::npos ? lines.size() : next + 1;
    if (next - from > limit && end > from) break;
    end = next;
    if (end - from >= limit) break;
  }
  return end;
}

std::wstring JoinFolder(std::initializer_list<std::wstring_view> parts) {
  std::wstring out;
  for (auto part : parts) {
    while (!part.empty() && (part.front() == L'\\' || part.front() == L'/')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == L'\\' || part.back() == L'/')) part.remove_suffix(1);
    if (!out.empty() && out.back() != L'\\') out += L'\\';
    out += part;
  }
  if (out.empty() || out.back() != L'\\') out += L'\\';
  return out;
}

Sink& Sink::Instance() {
  // Created once even if two threads race on the first record.
  static std::once_flag once;
  static Sink* sink = nullptr;
  std::call_once(once, [] {
    sink = new Sink();
    g_sink.store(sink);
  });
  return *sink;
}

void Sink::ResetForTest() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  file_.Close();
  echo_ = true;
  bannerPending_ = true;
  threshold_ = 7;
  g_threshold = 7;
  directory_.clear();
  filePath_.clear();
  name_ = "kro";
  pending_.clear();
  StopWriter();
  echoed_.clear();
  clock_ = nullptr;
  ticks_ = nullptr;
}

void Sink::SetThreshold(int level) {
  g_threshold = level;
  if (level >= 1 && level <= 7) threshold_ = level;
}

std::string Sink::ComputePath() const {
  if (directory_.empty()) return filePath_;
  return FileName(directory_, name_, Now());
}

void Sink::OpenAt(const std::string& path) {
  filePath_ = path;
  if (!file_.IsOpen() && !path.empty()) file_.Open(path);
}

void Sink::SetDirectory(const std::string& directory) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!directory_.empty() && directory == directory_) return;
  directory_ = directory;
  file_.Close();
  OpenAt(ComputePath());
}

void Sink::SetName(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  name_ = name;
}

void Sink::SetEcho(bool on) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  FlushEchoLocked();
  echo_ = on;
}

uint64_t Sink::Ticks() const {
  if (ticks_) return ticks_();
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

void Sink::Write(const std::string& line, int level) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (echo_) {
    const uint64_t now = Ticks();
    if (echoed_.empty()) echoedSince_ = now;
    echoed_ += line;
    if (EchoBatchDue(echoed_.size(), now - echoedSince_)) HandOff();
  }
  if (level > threshold_) return;
  pending_ += line;
  if (pending_.size() > 16) {
    Flush();
    pending_.clear();
  }
}

void Sink::FlushEcho() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  FlushEchoLocked();
}

void Sink::FlushEchoIfFree() {
  std::unique_lock<std::recursive_mutex> lock(mutex_, std::try_to_lock);
  // A running writer is never waited for here (its end may need the loader
  // lock the caller holds); the lines wait with it.
  if (lock.owns_lock() && !writer_.joinable()) FlushEchoLocked();
}

void Sink::FlushEchoLocked() {
  StopWriter();
  if (echoed_.empty()) return;
  EchoLines(echoed_);
  echoed_.clear();  // its room is kept for the next batch
}

// A terminal's console takes its time over every byte it is given (under
// Wine about 0.25 us): the batches due within a call are written by a thread
// of their own while the installer's thread goes on, and the call's end waits
// for it. One batch at most waits to be written.
void Sink::HandOff() {
  std::unique_lock<std::mutex> lock(writerMutex_);
  writerIdle_.wait(lock, [this] { return queued_.empty(); });
  queued_.swap(echoed_);
  echoed_.clear();
  if (!writer_.joinable()) {
    try {
      writer_ = std::thread([this] { WriterLoop(); });
    } catch (...) {
      // No thread to be had: written here.
      std::string batch;
      batch.swap(queued_);
      lock.unlock();
      EchoLines(batch);
      return;
    }
  }
  writerWake_.notify_one();
}

void Sink::WriterLoop() {
  std::unique_lock<std::mutex> lock(writerMutex_);
  for (;;) {
    writerWake_.wait(lock, [this] { return !queued_.empty() || writerStop_; });
    if (queued_.empty()) return;
    std::string batch;
    batch.swap(queued_);
    writerIdle_.notify_all();
    lock.unlock();
    EchoLines(batch);
    lock.lock();
  }
}

// Ends the writer once it has written what it was given. Every call's end
// comes here, so no writer outlives the call that started it (the host may
// free the module after any call).
void Sink::StopWriter() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(writerMutex_);
    writerStop_ = true;
  }
  writerWake_.notify_one();
  writer_.join();
  writerStop_ = false;
}

void FlushEcho() noexcept {
  try {
    if (Sink* sink = g_sink.load()) sink->FlushEcho();
  } catch (...) {
  }
}

void FlushEchoIfFree() noexcept {
  try {
    if (Sink* sink = g_sink.load()) sink->FlushEchoIfFree();
  } catch (...) {
  }
}

void Sink::Flush() {
  std::string path = ComputePath();
  if (file_.IsOpen() && path != filePath_) file_.Close();
  if (!file_.IsOpen()) {
    filePath_ = path;
    if (path.empty() || !file_.Open(path)) return;
  }
  if (bannerPending_) {
    file_.Write(kBanner);
    bannerPending_ = false;
  }
  file_.Write(pending_);
}

LogRecord& LogRecord::operator<<(const wchar_t* s) {
  if (s) text_ += WideToUtf8(s);
  return *this;
}

LogRecord& LogRecord::operator<<(std::wstring_view s) {
  text_ += WideToUtf8(s);
  return *this;
}

LogRecord& LogRecord::operator<<(Hex h) {
  text_ += "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text_ += "0123456789ABCDEF"[(h.value >> shift) & 15];
  return *this;
}

LogRecord::~LogRecord() {
  if (!LevelName(level_)) return;
  // A destructor must not throw: a line that cannot be formatted for want of
  // memory is lost, as one the file cannot take is.
  try {
    auto& sink = Sink::Instance();
    sink.Write(
        FormatLine(sink.Now(), level_, CurrentPid(), CurrentTid(), file_, line_, function_, text_),
        level_);
  } catch (...) {
  }
}

}  // namespace zh::log
