#pragma once
// Listing a folder held by handle: the members of the very folder that was
// opened, not of whatever its path names by the time the list is read. And
// the check that a handle holds one of those members: where opens follow
// links (Wine), the path a handle reports is worked out afresh after the
// open, so a name flipped to a link and back can pass a path check; the
// identity a listing gives is that of the member itself.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zh::held {

struct Member {
  std::wstring name;
  uint32_t attributes = 0;
  uint64_t id = 0;  // the file number on the folder's volume
};

// Every member, "." and ".." included where the system lists them. The
// handle needs FILE_LIST_DIRECTORY. False when the listing broke off, with
// the system error in `error` (members read until then are kept).
bool ListFolder(HANDLE folder, std::vector<Member>& out, DWORD& error);

struct Identity {
  bool ok = false;
  uint64_t volume = 0;
  uint64_t file = 0;
};
Identity IdentityOf(HANDLE handle);

// Whether `member` holds the member called `name` (letter case ignored) of a
// listing of the folder read after `member` was opened: one that is no link,
// on the folder's volume, with the same file number.
bool IsListedMember(const std::vector<Member>& listing, const Identity& folder,
                    std::wstring_view name, HANDLE member);

}  // namespace zh::held
