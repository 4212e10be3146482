// The held program file: its name as the shell is given it, and what holding
// it keeps others from doing.
#include <windows.h>
// after windows.h
#include <gtest/gtest.h>

#include <fstream>

#include "process/launch_win.h"

namespace {

// GetTempPathW ends its result with a backslash, so callers append a name directly.
std::wstring TempDir() {
  wchar_t dir[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, dir);
  return dir;
}

class HeldFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder.
    dir_ = TempDir() + L"zh_held_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir_.c_str(), nullptr);
    file_ = dir_ + L"\\prog.exe";
    std::ofstream(file_.c_str()) << "content";
  }
  // The files go first because RemoveDirectoryW only removes an empty folder. Only some tests
  // create moved.exe; for the others that delete just fails.
  void TearDown() override {
    DeleteFileW((dir_ + L"\\moved.exe").c_str());
    DeleteFileW(file_.c_str());
    RemoveDirectoryW(dir_.c_str());
  }
  std::wstring dir_, file_;
};

TEST_F(HeldFileTest, NamedByItsPlainFinalNameWhateverSpellingWasGiven) {
  // A relative spelling with a detour through ".." and other letter case.
  SetCurrentDirectoryW(dir_.c_str());
  const zh::HeldFile held =
      zh::HoldFile(L"..\\zh_held_" + std::to_wstring(GetCurrentProcessId()) + L"\\PROG.EXE");
  // Leaves the test folder again, since Windows does not remove a directory that is a process's
  // current one.
  SetCurrentDirectoryW(TempDir().c_str());
  ASSERT_TRUE(held);
  EXPECT_EQ(held.path.rfind(L"\\\\", 0), std::wstring::npos) << held.path;
  // The second hold on the same file must succeed beside the first, so holds do not exclude each
  // other.
  EXPECT_EQ(_wcsicmp(held.path.c_str(), zh::HoldFile(file_).path.c_str()), 0) << held.path;
  // The last 9 characters are the backslash and the name in the case stored on disk, not the
  // PROG.EXE that was asked for.
  EXPECT_EQ(held.path.substr(held.path.size() - 9), L"\\prog.exe");
  zh::win::Handle again(CreateFileW(held.path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
  // Compares the files behind two handles, which proves that the reported path leads to the held
  // file.
  EXPECT_TRUE(zh::SameFile(held.handle.get(), again.get()));
}

TEST_F(HeldFileTest, WhileHeldItCannotBeWrittenRenamedReplacedOrDeleted) {
  const zh::HeldFile held = zh::HoldFile(file_);
  ASSERT_TRUE(held);
  const std::wstring other = dir_ + L"\\moved.exe";
  // The temporary stream closes at the end of the statement; left open, it could itself make the
  // replacing move below fail.
  std::ofstream(other.c_str()) << "impostor";
  EXPECT_FALSE(MoveFileExW(file_.c_str(), (dir_ + L"\\renamed.exe").c_str(), 0));
  EXPECT_FALSE(MoveFileExW(other.c_str(), file_.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(DeleteFileW(file_.c_str()));
  // Shares everything, so the refusal can only come from the hold and not from this open's own
  // share mode.
  zh::win::Handle writer(CreateFileW(file_.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(writer);
  // Reading beside the hold, as the loader and the shell do, still works.
  zh::win::Handle reader(CreateFileW(file_.c_str(), GENERIC_READ | GENERIC_EXECUTE,
                                     FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                     nullptr));
  EXPECT_TRUE(reader);
}

TEST_F(HeldFileTest, NothingIsHeldForAMissingFileOrAFolder) {
  EXPECT_FALSE(zh::HoldFile(dir_ + L"\\missing.exe"));
  EXPECT_FALSE(zh::HoldFile(dir_));
  EXPECT_FALSE(zh::HoldFile(L""));
}

TEST_F(HeldFileTest, DifferentFilesAreNotTheSame) {
  // Same content and length as the first file, so only the file's identity can tell the two apart.
  const std::wstring other = dir_ + L"\\moved.exe";
  std::ofstream(other.c_str()) << "content";
  const zh::HeldFile a = zh::HoldFile(file_), b = zh::HoldFile(other);
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(zh::SameFile(a.handle.get(), b.handle.get()));
  EXPECT_NE(a.path, b.path);
}

}  // namespace
