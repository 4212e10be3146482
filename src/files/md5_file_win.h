#pragma once
#include <string>

namespace zh {

// Digest text of a file's content: 1 when computed, 0 when the path is empty
// or the file cannot be opened for reading (text left empty then). A read
// error ends the input; the digest of what was read is given.
int FileDigestText(const std::wstring& path, std::wstring& text);

}  // namespace zh
