#pragma once
// Whether a file's Authenticode signer is the expected publisher.
#include <string>
#include <string_view>

namespace zh {

// The expected publisher name of the build, as wide text.
std::wstring PublisherName();

// Exact match: same length, same characters, case-sensitive, no trimming. An
// empty signer (no valid signature) is never accepted.
bool PublisherAccepted(std::wstring_view signer, std::wstring_view publisher);

}  // namespace zh
