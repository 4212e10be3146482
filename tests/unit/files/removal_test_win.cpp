// The two removal operations on real files and directories (nothing here
// needs a restart: the value of pending operations is left to the
// acceptance installers, which hold its lock).
#include <windows.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>

#include "files/removal.h"
#include "files/removal_win.h"

namespace {

// Gives each test a folder in the temp directory, named with the process id so that parallel
// processes keep apart. SetUp creates it and TearDown removes it; File and Dir add members and
// return their full paths. Nested members need their parent created first, since CreateDirectoryW
// and CreateFileW make no missing parents.
class RemovalTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"zh_removal_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(root_.c_str(), nullptr);
  }
  void TearDown() override {
    // DeleteFileOutcomes leaves ro.txt read-only, and EnsureDeleteFile does not force such a file,
    // so the attribute is cleared before the folder is removed. In the other tests the file is
    // absent and this call just fails.
    SetFileAttributesW((root_ + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    zh::EnsureRemoveDirectory(root_, {});
  }
  std::wstring File(const std::wstring& name) {
    std::wstring path = root_ + L"\\" + name;
    // Share mode 0 shuts out other opens, those for deletion included, until the handle is closed,
    // so it is closed before the path is returned.
    CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    return path;
  }
  std::wstring Dir(const std::wstring& name) {
    std::wstring path = root_ + L"\\" + name;
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
  }
  static bool Exists(const std::wstring& path) {
    // Any failed query reads as absent, not just a missing file.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  std::wstring root_;
};

TEST_F(RemovalTest, DeleteFileOutcomes) {
  const std::wstring plain = File(L"plain.txt");
  EXPECT_TRUE(zh::EnsureDeleteFile(plain));
  EXPECT_FALSE(Exists(plain));
  EXPECT_FALSE(zh::EnsureDeleteFile(root_ + L"\\missing.txt"));
  // A read-only file is not forced: its attributes stay as they are.
  const std::wstring ro = File(L"ro.txt");
  SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(zh::EnsureDeleteFile(ro));
  EXPECT_TRUE(Exists(ro));
}

TEST_F(RemovalTest, EmptyDirectoryGoesAtOnce) {
  const std::wstring empty = Dir(L"empty");
  EXPECT_TRUE(zh::EnsureRemoveDirectory(empty, {}));
  EXPECT_FALSE(Exists(empty));
}

TEST_F(RemovalTest, UnlistableDirectoryFailsAndTouchesNothing) {
  EXPECT_FALSE(zh::EnsureRemoveDirectory(root_ + L"\\missing", {}));
  const std::wstring file = File(L"file.txt");
  EXPECT_FALSE(zh::EnsureRemoveDirectory(file, {}));
  EXPECT_TRUE(Exists(file));
}

// Nested members go before their directories; the whole tree is gone.
TEST_F(RemovalTest, NestedTreeRemoved) {
  const std::wstring tree = Dir(L"tree");
  Dir(L"tree\\a");
  Dir(L"tree\\a\\b");
  File(L"tree\\a\\b\\deep.txt");
  File(L"tree\\a\\mid.txt");
  File(L"tree\\top.txt");
  EXPECT_TRUE(zh::EnsureRemoveDirectory(tree, {}));
  EXPECT_FALSE(Exists(tree));
}

}  // namespace

namespace {

std::wstring Folder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

// This machine's own folders, in the spellings a script may hand over.
TEST(RemovalGuardWin, SystemFoldersRefusedHoweverSpelled) {
  const std::vector<std::wstring> guarded = zh::ProtectedFolders();
  const std::wstring windows = Folder(CSIDL_WINDOWS), profile = Folder(CSIDL_PROFILE);
  const std::wstring programs = Folder(CSIDL_PROGRAM_FILES);
  wchar_t shortPrograms[MAX_PATH] = {};
  // Where the volume keeps 8.3 names, this gives something like C:\PROGRA~1. Such a text does not
  // match a guarded folder as it stands, hence LongFormOf before RefuseRemoval below.
  GetShortPathNameW(programs.c_str(), shortPrograms, MAX_PATH);
  // The parent of the profile folder is refused because it contains a guarded folder; system32\..
  // resolves to the Windows folder itself.
  for (const std::wstring& path :
       {windows, windows + L"\\", windows + L"\\system32\\..", Folder(CSIDL_SYSTEM) + L"/", profile,
        profile + L"\\..", profile + L"\\..\\", programs, std::wstring(shortPrograms)}) {
    EXPECT_EQ(zh::RefuseRemoval(zh::LongFormOf(path), guarded),
              zh::RemovalRefusal::kProtectedFolder)
        << std::string(path.begin(), path.end());
  }
  EXPECT_EQ(zh::RefuseRemoval(zh::LongFormOf(windows + L"\\Temp\\zh_setup"), guarded),
            zh::RemovalRefusal::kNone);
}

}  // namespace
