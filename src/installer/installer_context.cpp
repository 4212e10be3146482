#include "installer/installer_context.h"

#include <chrono>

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

std::wstring HardeningCommand(std::wstring_view icacls, std::wstring_view dir, bool removeGroup) {
  std::wstring cmd(icacls);
  cmd += L" \"";
  cmd += dir;
  cmd += L"\" ";
  cmd += removeGroup ? L"/remove:g \"NT AUTHORITY\\Authenticated Users\"" : L"/inheritance:d";
  return cmd;
}

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace zh
