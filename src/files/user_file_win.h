#pragma once
// Opening files in the user's folders under the checks of user_file.h.
#include <windows.h>

#include <cstdio>
#include <string>

#include "files/user_file.h"

namespace zh::userfile {

enum class Disposition { kOpenAlways, kOpenExisting, kTruncate };

// CreateFileW for files that may lie in a user folder: refused (invalid
// handle, ERROR_ACCESS_DENIED, logged on the channel) when a component leads
// outside the user folder or the file has more than one name, checked again
// on the opened handle. kTruncate empties the file only after those checks.
HANDLE OpenFile(const std::wstring& path, DWORD access, DWORD share, Disposition disposition,
                Channel channel, Refusal* why = nullptr);

// The same as a binary C stream ("ab" with kOpenAlways, "wb" with kTruncate).
FILE* OpenStream(const std::wstring& path, DWORD share, Disposition disposition, Channel channel);

}  // namespace zh::userfile
