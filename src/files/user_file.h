#pragma once
// Files the installer creates or appends in the signed-in user's own folders.
// The installer usually runs elevated while those folders belong to the user,
// so a junction, directory link or hard link planted there would turn each
// create-or-append into one anywhere on the machine. Paths below a user folder
// are checked here: every existing component must resolve inside that user
// folder and an existing file must have exactly one name. Links in the user
// folder's own path (a relocated profile on another drive) are accepted, as
// the user folder is taken where it really lies.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zh::userfile {

enum class Refusal {
  kNone,          // fit for writing (or not in a user folder at all)
  kLinkOutside,   // a component resolves outside the user folder
  kManyNames,     // the existing file has more than one hard link
  kLinkedFile,    // the opened file itself is a link
  kUnresolvable,  // an existing component could not be opened to resolve it
  kLinkedFolder,  // a folder on the path is a link to another place inside
};
const char* RefusalText(Refusal refusal);

// Path text for comparison: "\\?\" and "\\?\UNC\" prefixes dropped, "/" as
// "\", repeated and trailing separators dropped, ASCII letters lower-case.
std::wstring ComparableText(std::wstring_view path);
// Whether path is folder itself or lies below it (component-wise).
bool Within(std::wstring_view folder, std::wstring_view path);
// The components of path below folder (Within must hold), in order.
std::vector<std::wstring> ComponentsBelow(std::wstring_view folder, std::wstring_view path);

// A user folder as the shell names it and where it really lies.
struct UserFolder {
  std::wstring named;
  std::wstring resolved;
};
// The user folder path lies in (by either form); nullptr when none.
const UserFolder* FolderOf(const std::vector<UserFolder>& folders, std::wstring_view path);

// What was found about one existing component.
struct Found {
  bool opened = false;
  std::wstring finalPath;
  uint32_t links = 1;
  bool isFile = false;
  bool isLink = false;  // the component itself is a reparse point
};
// The verdict on one existing component below folder. A link is refused only
// where it leads outside; a file with several names always.
Refusal Judge(const UserFolder& folder, const Found& found, bool last);

// Where a refusal is logged: the installer log (installer thread only), the
// report client's log (any thread), or, for the two logs' own files, the
// debugger output.
enum class Channel { kInstallerLog, kClientLog, kDebugger };

// Logs a refusal (nothing for kNone) on the channel.
void Report(Refusal refusal, const std::wstring& path, Channel channel);
// The user folder path lies in and the components below it (nullptr: none),
// and the folder's spelling that path starts with.
const UserFolder* Locate(const std::wstring& path, std::vector<std::wstring>& below);
std::wstring Base(const UserFolder& folder, const std::wstring& path);

// --- platform part (user_file_win.cpp / user_file_posix.cpp) ---

// The user folders this process writes into; computed once.
const std::vector<UserFolder>& UserFolders();
// Tests: replace the user folders (an empty list restores the computed ones).
void SetUserFoldersForTest(std::vector<std::wstring> named);

// Checks the folders of path and, when it exists, the file, before anything
// is opened there. Refusals are logged as errors on the channel.
Refusal CheckPath(const std::wstring& path, Channel channel);
inline bool PathFit(const std::wstring& path, Channel channel) {
  return CheckPath(path, channel) == Refusal::kNone;
}
// CheckPath, and a file that is itself a link (even to a file inside) is
// refused too: what is opened under a name must be that name's own file.
Refusal CheckName(const std::wstring& path, Channel channel);
// The same for a path in the system's narrow (ANSI) code page.
bool NarrowPathFit(const std::string& path, Channel channel);
std::wstring FromNarrowPath(const std::string& path);

// A small file read whole through the layer; nothing when it is missing,
// refused, unreadable or longer than limit.
std::optional<std::string> ReadSmallFile(const std::wstring& path, size_t limit, Channel channel);
// Replaces a small file's content through the layer; false when refused or
// not writable.
bool WriteSmallFile(const std::wstring& path, std::string_view text, Channel channel);
// The same checks on a file just opened there (osHandle: the Windows handle,
// nullptr where the platform has none, then the path is checked again).
Refusal CheckOpened(const std::wstring& path, void* osHandle, Channel channel);
// Creates the missing folders of folder, parents first, checking each before
// anything is created inside it; true when the whole folder exists and fits.
bool CreateFolders(const std::wstring& folder, Channel channel);

// A store file made ready for SQLite to open by name: walked and created
// through the checks above (nothing for a path outside the user folders) and
// held, so that on systems that honour sharing the name cannot be replaced
// before SQLite has opened it, and the opening runs as the signed-in user.
class StoreFileHold {
 public:
  StoreFileHold() = default;
  ~StoreFileHold();
  StoreFileHold(const StoreFileHold&) = delete;
  StoreFileHold& operator=(const StoreFileHold&) = delete;
  // kNone when the file is fit (or missing and not to be created).
  Refusal Take(const std::wstring& path, bool create, Channel channel);

 private:
  [[maybe_unused]] void* handle_ = nullptr;  // held where the platform has handles
  [[maybe_unused]] void* user_ = nullptr;
};
// Deletes a store's side file by its own name, never what a link leads to;
// true when it is gone afterwards.
bool RemoveStoreFile(const std::wstring& path, Channel channel);

// Makes a store's side file at least size bytes long by writing zeros at its
// end, never over a byte it has: the blocks are taken from the disk now, not
// when a mapping of a hole is first written. False when that cannot be done
// (a full disk, a refused file).
bool FillStoreFile(const std::wstring& path, uint64_t size, Channel channel);

// The SQLite file layer that checks every file of a store (database and
// journals, from whichever thread opens them) as above; its registered name
// (empty: SQLite's default layer).
std::string StoreVfsName();

}  // namespace zh::userfile
