/*
 * Picks the shell process from facts gathered beforehand, in one pass over the list.
 */
#include "process/shell_choice.h"

namespace zh::proc {

bool IsShellImage(std::wstring_view image) {
  const size_t cut = image.find_last_of(L"\\/");
  return image.substr(cut == std::wstring_view::npos ? 0 : cut + 1) == L"explorer.exe";
}

std::optional<size_t> ChooseShell(const std::vector<ShellCandidate>& processes,
                                  uint32_t installerSession) {
  std::optional<size_t> first;
  for (size_t i = 0; i < processes.size(); ++i) {
    const ShellCandidate& p = processes[i];
    // An empty session compares unequal to any number, so unknown sessions are skipped here too.
    if (p.session != installerSession || !IsShellImage(p.image)) continue;
    // The owner wins even when an earlier candidate is already remembered.
    if (p.ownsShellWindow) return i;
    if (!first) first = i;
  }
  return first;
}

}  // namespace zh::proc
