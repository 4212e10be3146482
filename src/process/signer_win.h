#pragma once
#include <string>

namespace zh {

// The display name of the Authenticode signer of the file at `path`, or empty
// when the file has no valid signature, its chain is not trusted, or it cannot
// be checked.
std::wstring SignerName(const std::wstring& path);

// The publisher check used before a program is started or a process ended.
bool SignedByPublisher(const std::wstring& path);

}  // namespace zh
