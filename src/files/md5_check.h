#pragma once
// The result rules of the installer's file digest check.
#include <string>
#include <vector>

namespace zh {

enum Md5CheckCode : int { kMd5Match = 0, kMd5Mismatch = 1, kMd5Missing = 2 };

// computed: the digest routine produced a text (the file could be read).
Md5CheckCode Md5CheckResult(bool exists, bool computed, const std::wstring& computedText,
                            const std::wstring& expected);

// What goes on the stack, in push order: the code alone on a match, else the
// computed text, the expected text, the path, then the code.
std::vector<std::wstring> Md5CheckPushes(Md5CheckCode code, const std::wstring& computedText,
                                         const std::wstring& expected, const std::wstring& path);

}  // namespace zh
