#pragma once
#include <windows.h>

#include <string>

namespace zh {

// The display name of the Authenticode signer of the file at `path`, or empty
// when the file has no valid signature, its chain is not trusted, or it cannot
// be checked. With an open handle the file's content is read through it.
std::wstring SignerName(const std::wstring& path, HANDLE file = nullptr);

// The publisher check used before a program is started or a process ended.
bool SignedByPublisher(const std::wstring& path, HANDLE file = nullptr);

}  // namespace zh
