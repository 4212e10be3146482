#include "files/md5_check.h"

namespace zh {

Md5CheckCode Md5CheckResult(bool exists, bool computed, const std::wstring& computedText,
                            const std::wstring& expected) {
  if (!exists) return kMd5Missing;
  // Exact comparison: an expected digest in lower case never matches.
  if (!computed || computedText != expected) return kMd5Mismatch;
  return kMd5Match;
}

std::vector<std::wstring> Md5CheckPushes(Md5CheckCode code, const std::wstring& computedText,
                                         const std::wstring& expected, const std::wstring& path) {
  // Narrow digits widened: std::to_wstring links the wide formatter.
  const std::string digits = std::to_string(int(code));
  const std::wstring codeText(digits.begin(), digits.end());
  if (code == kMd5Match) return {codeText};
  return {computedText, expected, path, codeText};
}

}  // namespace zh
