#pragma once
// The platform services under user_file.cpp, one file per platform.
#include <string>
#include <vector>

#include "files/user_file.h"

namespace zh::userfile::os {

// The user folders as the shell names them (both the signed-in user's and the
// process's own account's), duplicates allowed.
std::vector<std::wstring> NamedUserFolders();
// Where an existing folder really lies; empty when it cannot be opened.
std::wstring ResolvedFolder(const std::wstring& folder);
bool Exists(const std::wstring& path);
// Opens the component following links and reports what it is; opened false
// when it could not be opened.
Found Inspect(const std::wstring& path);
// The same for a handle already open (nullptr: inspect the path instead).
Found InspectHandle(void* osHandle, const std::wstring& path);
bool MakeFolder(const std::wstring& path);  // true when it exists afterwards
// Creates the missing folders `parts` below the user folder's `base`, none of
// them through a link; refusals logged on the channel against `whole`.
bool MakeFoldersBelow(const UserFolder& user, const std::wstring& base,
                      const std::vector<std::wstring>& parts, const std::wstring& whole,
                      Channel channel);
extern const wchar_t kSeparator;
std::wstring FromNarrowPath(const std::string& path);  // the ANSI code page
void Whisper(const std::string& text);                 // the debugger output

}  // namespace zh::userfile::os
