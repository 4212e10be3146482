#pragma once
// The Windows steps of reading the companion library, each on its own so
// that the tests can drive them with descriptors and folders of their own.
#include <windows.h>

#include <optional>
#include <string>

#include "reporting/companion.h"
#include "win/scoped_win.h"

namespace zh {

// Rights on a folder that let their holder put a library (or a dependency of
// one) into it, or take the folder over.
inline constexpr DWORD kFolderChangeRights =
    FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | WRITE_DAC | WRITE_OWNER | DELETE;
// Rights on the library file itself that let their holder change its code.
inline constexpr DWORD kFileChangeRights =
    FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER | DELETE;

// The signed-in user's token (the desktop shell's) as the identification
// token an access check needs; empty when there is none.
win::Handle ShellUserIdentity();

// Whether `identity` is granted any one of `rights` by `descriptor`;
// nullopt when the check cannot be made.
std::optional<bool> GrantsAnyOf(HANDLE identity, PSECURITY_DESCRIPTOR descriptor, DWORD rights);

// The same for an open file or folder (opened with READ_CONTROL).
std::optional<bool> GrantsAnyOnObject(HANDLE identity, HANDLE object, DWORD rights);

// Whether the loader offers the search that keeps to the library's folder
// and the system folder (older systems without that update do not).
bool SafeLibrarySearchOffered();

// Loads the library at the plain path `path` as `use` says, reads `k1` and
// unloads it; nullopt for the skips and whenever the load or `k1` fails.
std::optional<std::string> LoadCompanionText(const std::wstring& path, CompanionUse use);

}  // namespace zh
