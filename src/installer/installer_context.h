#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zh {

// The installer's facts, kept between export calls for the whole run.
struct InstallerContext {
  std::wstring previousInstallDir;
  std::wstring currentInstallDir;
  std::wstring currentInstallVersionDir;
  std::wstring previousVersion;
  std::wstring currentVersion;
  bool devFlag = false;
  bool overseasFlag = false;
  int64_t installStartMs = 0;
};

InstallerContext& Context();

// The text before the last separator once trailing separators are dropped;
// empty when there is no separator.
std::wstring ParentDirectory(std::wstring_view dir);

// One command-line argument, quoted so that the program's argument parser
// reads back exactly `text`: a backslash run before a quotation mark, or
// before the closing one, is doubled ("C:\\App\\" becomes "\"C:\\App\\\\\"").
std::wstring QuoteArgument(std::wstring_view text);

// One icacls command line of the hardening step. `icacls` is the program path
// to put first, as it is to appear.
std::wstring HardeningCommand(std::wstring_view icacls, std::wstring_view dir, bool removeGroup);

// The folders the hardening step changes, in order: the parent, then the
// folder itself. A volume or share root is never among them (the parent of
// "D:\\Zarazi" is "D:", which icacls reads as that drive's current folder),
// nor an empty path.
std::vector<std::wstring> HardeningTargets(std::wstring_view dir);

int64_t NowMs();  // milliseconds since 1970-01-01 UTC

}  // namespace zh
