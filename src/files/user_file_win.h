#pragma once
// Opening files in the user's folders under the checks of user_file.h.
#include <windows.h>

#include <cstdio>
#include <string>

#include "files/user_file.h"

namespace zh::userfile {

enum class Disposition { kOpenAlways, kOpenExisting, kTruncate };

// CreateFileW for files that may lie in a user folder. There the path is
// walked from the user folder one component at a time, each opened relative
// to its parent's handle and never through a link, as the signed-in user
// (impersonated), so a redirect can only reach what that user could write
// anyway. Refused (invalid handle, ERROR_ACCESS_DENIED, logged on the
// channel) when a component is a link or the file has more than one name.
// kTruncate empties the file only after those checks.
HANDLE OpenFile(const std::wstring& path, DWORD access, DWORD share, Disposition disposition,
                Channel channel, Refusal* why = nullptr);

// The same as a binary C stream ("ab" with kOpenAlways, "wb" with kTruncate).
// extraAccess: more rights on the handle beside writing (DELETE to rename it).
FILE* OpenStream(const std::wstring& path, DWORD share, Disposition disposition, Channel channel,
                 DWORD extraAccess = 0);

// Deletes the file's own name (a link is left and logged, never followed);
// true when no file of that name is there afterwards.
bool RemoveFile(const std::wstring& path, Channel channel);
// Renames a file, replacing `to`; both walked as above. False with the
// system error as the thread's last error.
bool RenameFile(const std::wstring& from, const std::wstring& to, Channel channel);
// Renames the file an open handle (with DELETE access) holds, replacing `to`,
// walked as above: whichever name the file has by then, that file moves.
bool RenameFileByHandle(HANDLE file, const std::wstring& to, Channel channel);
// Whether the open handle holds the file now named path.
bool IsFileAt(HANDLE file, const std::wstring& path, Channel channel);

// Runs the enclosed opens as the signed-in user when there is one.
class AsUser {
 public:
  AsUser();
  ~AsUser();
  AsUser(const AsUser&) = delete;
  AsUser& operator=(const AsUser&) = delete;

 private:
  HANDLE previous_ = nullptr;
  bool switched_ = false;
};

// Tests: how many creating opens in the user's folders ran while the thread
// carried the signed-in user's token, and how many did not.
struct CreateCounts {
  unsigned asUser = 0;
  unsigned notAsUser = 0;
};
CreateCounts CreateCountsForTest();

}  // namespace zh::userfile
