#include "installer/installer_context.h"

#include <chrono>

#include "files/removal.h"

namespace zh {

InstallerContext& Context() {
  static InstallerContext context;
  return context;
}

std::wstring ParentDirectory(std::wstring_view dir) {
  while (!dir.empty() && (dir.back() == L'\\' || dir.back() == L'/')) dir.remove_suffix(1);
  auto cut = dir.find_last_of(L"\\/");
  return cut == std::wstring_view::npos ? std::wstring() : std::wstring(dir.substr(0, cut));
}

namespace {

// The directory as one quoted argument that the program's own command-line
// parser gives back unchanged: backslashes before a quotation mark (the
// closing one included) are doubled and a quotation mark is escaped. A
// trailing backslash written plainly would escape the closing quotation mark
// and swallow the switch into the path.
void AppendQuoted(std::wstring& cmd, std::wstring_view arg) {
  cmd += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    cmd.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    cmd += c;
  }
  cmd.append(backslashes * 2, L'\\');
  cmd += L'"';
}

}  // namespace

std::wstring QuoteArgument(std::wstring_view text) {
  std::wstring out;
  AppendQuoted(out, text);
  return out;
}

std::wstring HardeningCommand(std::wstring_view icacls, std::wstring_view dir, bool removeGroup) {
  std::wstring cmd(icacls);
  cmd += L' ';
  AppendQuoted(cmd, dir);
  cmd += L' ';
  cmd += removeGroup ? L"/remove:g \"NT AUTHORITY\\Authenticated Users\"" : L"/inheritance:d";
  return cmd;
}

std::vector<std::wstring> HardeningTargets(std::wstring_view dir) {
  std::vector<std::wstring> out;
  for (std::wstring target : {ParentDirectory(dir), std::wstring(dir)}) {
    if (!target.empty() && !IsVolumeRoot(target)) out.push_back(std::move(target));
  }
  return out;
}

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace zh
