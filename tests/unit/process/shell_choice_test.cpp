// The shell of the installer's own session, chosen among the processes.
#include "process/shell_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace zh::proc {
namespace {

constexpr uint32_t kMine = 2;  // the installer's session
constexpr uint32_t kOther = 3;

// The image passes IsShellImage, so only the session and the window ownership decide; nullopt is a
// session that is not known.
ShellCandidate Explorer(uint32_t pid, std::optional<uint32_t> session, bool owner = false) {
  return {pid, L"C:\\Windows\\explorer.exe", session, owner};
}

// ChooseShell gives an index into the list; turning it into a pid lets the cases name the expected
// process whatever its position.
std::optional<uint32_t> Chosen(const std::vector<ShellCandidate>& list) {
  auto i = ChooseShell(list, kMine);
  if (!i) return std::nullopt;
  return list[*i].pid;
}

// Image and session filter first, then the shell window's owner wins, then list order. With 10, 20
// and 30 all in session 2, the owner 20 is taken over the earlier 10; an owner in session 3 is
// passed over, and an unknown session matches nothing.
TEST(ShellChoice, TheInstallersSessionOnly) {
  struct Case {
    const char* what;
    std::vector<ShellCandidate> list;
    std::optional<uint32_t> pid;
  } cases[] = {
      {"another session's explorer first", {Explorer(10, kOther), Explorer(20, kMine)}, 20},
      {"another session's explorer owning its shell window",
       {Explorer(10, kOther, true), Explorer(20, kMine)},
       20},
      {"several in the session: the shell window's owner",
       {Explorer(10, kMine), Explorer(20, kMine, true), Explorer(30, kMine)},
       20},
      {"several in the session, no window owner: the first",
       {Explorer(10, kOther), Explorer(20, kMine), Explorer(30, kMine)},
       20},
      {"only other sessions", {Explorer(10, kOther), Explorer(20, kOther, true)}, std::nullopt},
      {"session unknown", {Explorer(10, std::nullopt, true)}, std::nullopt},
      {"no explorer at all",
       {{10, L"C:\\Windows\\System32\\svchost.exe", kMine, false}},
       std::nullopt},
      {"none", {}, std::nullopt},
      {"a shell window owned by another program counts for nothing",
       {{10, L"C:\\Tools\\othershell.exe", kMine, true}, Explorer(20, kMine)},
       20},
  };
  for (const Case& c : cases) EXPECT_EQ(Chosen(c.list), c.pid) << c.what;
}

// Only the part after the last slash of either kind counts, so a folder called explorer.exe does
// not. Unlike in ProcessBaseName, a bare name without a separator is accepted.
TEST(ShellChoice, ImageNameIsExactlyExplorer) {
  struct Case {
    const wchar_t* image;
    bool shell;
  } cases[] = {
      {L"C:\\Windows\\explorer.exe", true},
      {L"Z:\\tmp\\decoy/explorer.exe", true},
      {L"explorer.exe", true},
      {L"C:\\Windows\\Explorer.EXE", false},  // compared with its case, as it always was
      {L"C:\\Windows\\notexplorer.exe", false},
      {L"C:\\Windows\\explorer.exe.bak", false},
      {L"C:\\explorer.exe\\other.exe", false},
      {L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsShellImage(c.image), c.shell) << c.image;
}

}  // namespace
}  // namespace zh::proc
