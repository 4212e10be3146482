#pragma once
// Which running process is the shell of the installer's own session: the
// signed-in user whose folders and taskbar the installer works on. Pure, so
// that the rule is tested natively; processes_win.cpp gathers the facts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zh::proc {

struct ShellCandidate {
  uint32_t pid = 0;
  std::wstring image;               // full image path, or a bare file name
  std::optional<uint32_t> session;  // none when it could not be read
  bool ownsShellWindow = false;
};

// The image's file name (after the last "\" or "/") is exactly
// "explorer.exe", case included.
bool IsShellImage(std::wstring_view image);

// Index of the process to take: among the explorer.exe processes of
// `installerSession`, the one that owns the shell window, else the first in
// list order. Never one of another session, nor one whose session is
// unknown: on a machine with several signed-in users, that would be another
// user. None when there is no such process.
std::optional<size_t> ChooseShell(const std::vector<ShellCandidate>& processes,
                                  uint32_t installerSession);

}  // namespace zh::proc
