#pragma once
#include <cstdint>
#include <string>
#include <string_view>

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

// The four icacls command lines of the hardening step, in order. `icacls` is
// the program path to put first.
std::wstring HardeningCommand(std::wstring_view icacls, std::wstring_view dir, bool removeGroup);

int64_t NowMs();  // milliseconds since 1970-01-01 UTC

}  // namespace zh
