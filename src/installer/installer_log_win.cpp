#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/text.h"
#include "files/user_file_win.h"
#include "installer/installer_log.h"
#include "win/scoped_win.h"

namespace zh::log {

struct LogFile::Impl {
  win::Handle file;
};

LogFile::LogFile() : impl_(std::make_unique<Impl>()) {}
LogFile::~LogFile() { Close(); }

bool LogFile::Open(const std::string& path) {
  Close();
  // Others may read the log while the installer runs, but not write to it.
  // The file lies in the user's folder: a planted link is refused, and the
  // refusal cannot go to this very log.
  HANDLE h = userfile::OpenFile(Utf8ToWide(path), FILE_APPEND_DATA, FILE_SHARE_READ,
                                userfile::Disposition::kOpenAlways, userfile::Channel::kDebugger);
  if (h == INVALID_HANDLE_VALUE) return false;
  impl_->file.reset(h);
  SetFilePointer(h, 0, nullptr, FILE_END);
  return true;
}

bool LogFile::IsOpen() const { return bool(impl_->file); }

void LogFile::Write(std::string_view data) {
  if (!impl_->file) return;
  DWORD written = 0;
  // Handed to the system at once, so the line survives the installer being
  // killed; forcing it to the disk as well would cost a disk flush per line
  // on the installer's thread and protects only against the machine failing.
  WriteFile(impl_->file.get(), data.data(), DWORD(data.size()), &written, nullptr);
}

void LogFile::Close() { impl_->file.reset(); }

LocalTime NowLocal() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

uint32_t CurrentPid() { return GetCurrentProcessId(); }
uint32_t CurrentTid() { return GetCurrentThreadId(); }

namespace {

// The debugger output reaches an attached debugger or a listener that has put
// up its buffer (the event below), and nothing else: with neither, the output
// would only cost its round through the system's exception dispatch, which
// under Wine is most of an echoed line's cost. Asked at every batch, so that
// a listener started in mid-run hears the batches that follow.
bool DebugOutputHeard() {
  if (IsDebuggerPresent()) return true;
  for (const wchar_t* name : {L"DBWIN_BUFFER_READY", L"Global\\DBWIN_BUFFER_READY"}) {
    if (HANDLE ready = OpenEventW(SYNCHRONIZE, FALSE, name)) {
      CloseHandle(ready);
      return true;
    }
  }
  return false;
}

void WriteAtOnce(HANDLE out, std::string_view text) noexcept {
  const char* at = text.data();
  size_t left = text.size();
  DWORD written = 0;
  while (left > 0 && WriteFile(out, at, DWORD(left), &written, nullptr) && written > 0) {
    at += written;
    left -= written;
  }
}

// Text mode's line ends, written through a room of the stack: the way out
// when the batch's own copy cannot be had.
void WriteInSteps(HANDLE out, std::string_view lines) noexcept {
  char room[4096];
  size_t used = 0;
  auto flush = [&] {
    WriteAtOnce(out, {room, used});
    used = 0;
  };
  for (char c : lines) {
    if (used + 2 > sizeof room) flush();
    if (c == '\n') room[used++] = '\r';
    room[used++] = c;
    if (c == '\n' && used > sizeof room / 2) flush();  // pieces end at line ends where they can
  }
  flush();
}

}  // namespace

void EchoLines(const std::string& lines) noexcept {
  // One write for the batch, to the handle under the C runtime's standard
  // output: its stream calls hand a character device (a console, NUL) one
  // byte at a time, its low-level write 2 KiB at a time, cutting lines. The
  // line ends are the ones its text mode gives. What the stream still holds
  // goes first, to keep the order of the output. It may run on the echo's
  // own thread, where nothing may escape: an allocation that fails writes
  // the lines in steps instead.
  std::fflush(stdout);
  const HANDLE out = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
  if (out && out != INVALID_HANDLE_VALUE) {
    try {
      std::string text;
      text.reserve(lines.size() + size_t(std::count(lines.begin(), lines.end(), '\n')));
      for (char c : lines) {
        if (c == '\n') text += '\r';
        text += c;
      }
      WriteAtOnce(out, text);
    } catch (...) {
      WriteInSteps(out, lines);
    }
  }
  if (!DebugOutputHeard()) return;
  // In pieces of whole lines that a listener's buffer takes uncut. A longer
  // line goes in consecutive pieces, cut between characters: the system would
  // keep only its start for a listener, and the stack's copy is no bigger for
  // an attached debugger either.
  char piece[kDebugPieceBytes + 1];
  for (size_t at = 0; at < lines.size();) {
    const size_t end = DebugPieceEnd(lines, at);
    while (at < end) {
      size_t n = std::min(end - at, kDebugPieceBytes);
      for (size_t back = 0; at + n < end && back < 3 && n > 1 &&
                            (static_cast<unsigned char>(lines[at + n]) & 0xC0) == 0x80;
           ++back)
        --n;  // not inside a UTF-8 sequence
      std::memcpy(piece, lines.data() + at, n);
      piece[n] = '\0';
      OutputDebugStringA(piece);
      at += n;
    }
  }
}

bool CreateDirectories(const std::wstring& folder) {
  // Nothing is created through a link planted in the user's folder.
  return userfile::CreateFolders(folder, userfile::Channel::kDebugger);
}

}  // namespace zh::log
