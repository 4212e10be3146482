#pragma once
// Listing a folder held by handle: the members of the very folder that was
// opened, not of whatever its path names by the time the list is read.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zh::held {

struct Member {
  std::wstring name;
  uint32_t attributes = 0;
};

// Every member, "." and ".." included where the system lists them. The
// handle needs FILE_LIST_DIRECTORY. False when the listing broke off, with
// the system error in `error` (members read until then are kept).
bool ListFolder(HANDLE folder, std::vector<Member>& out, DWORD& error);

}  // namespace zh::held
