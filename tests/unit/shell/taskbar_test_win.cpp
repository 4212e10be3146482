// The pinned-taskbar repair on a folder of this test's own, named as a user
// folder: the folder is walked from there and each shortcut opened in it by
// handle; what Wine can plant itself (hard links, a folder outside the user's
// folders) is left untouched.
#include <windows.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <filesystem>
#include <string>

#include "files/user_file.h"
#include "shell/taskbar_win.h"
#include "win/scoped_win.h"

namespace {

// Saves by name through the shell's own link object, apart from the handle-based code under test.
// A failed step gives false, which the tests assert on before they retarget.
bool MakeLink(const std::wstring& path, const std::wstring& target) {
  zh::win::ComPtr<IShellLinkW> link;
  zh::win::ComPtr<IPersistFile> file;
  return SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    link.put_void())) &&
         SUCCEEDED(link.As(IID_IPersistFile, file)) && SUCCEEDED(link->SetPath(target.c_str())) &&
         SUCCEEDED(file->Save(path.c_str(), TRUE));
}

// An unloadable link yields a text no real path can equal, since '<' isn't allowed in a file name,
// so a damaged shortcut fails the comparison. SLGP_RAWPATH gives the path as stored, with
// environment variables unexpanded.
std::wstring TargetOf(const std::wstring& path) {
  zh::win::ComPtr<IShellLinkW> link;
  zh::win::ComPtr<IPersistFile> file;
  wchar_t target[MAX_PATH] = {};
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              link.put_void())) ||
      FAILED(link.As(IID_IPersistFile, file)) || FAILED(file->Load(path.c_str(), STGM_READ)) ||
      FAILED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)))
    return L"<unreadable>";
  return target;
}

class TaskbarTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"zh-taskbar-" + std::to_wstring(GetCurrentProcessId());
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    user_ = root_ + L"\\user";
    pinned_ = user_ + L"\\Quick Launch\\User Pinned\\TaskBar";
    outside_ = root_ + L"\\outside";
    // Creates root_, user_ and pinned_ on the way, so it must come before the programs are written
    // into root_.
    std::filesystem::create_directories(pinned_ + L"\\subdir");
    std::filesystem::create_directories(outside_);
    for (const wchar_t* exe : {L"\\old.exe", L"\\new.exe", L"\\other.exe"})
      CloseHandle(
          CreateFileW((root_ + exe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    old_ = root_ + L"\\old.exe";
    new_ = root_ + L"\\new.exe";
    // Just user_ counts as a user folder; outside_ is its sibling under root_. The setting isn't a
    // fixture member, so TearDown has to clear it.
    zh::userfile::SetUserFoldersForTest({user_});
  }
  void TearDown() override {
    zh::userfile::SetUserFoldersForTest({});
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // As a member it is built before SetUp and outlives TearDown; the link helpers need COM ready
  // for CoCreateInstance.
  zh::win::ComScope com_;
  std::wstring root_, user_, pinned_, outside_, old_, new_;
};

TEST_F(TaskbarTest, MatchingShortcutsInTheFolderAreRetargeted) {
  ASSERT_TRUE(MakeLink(pinned_ + L"\\Zarazi.lnk", old_));
  ASSERT_TRUE(MakeLink(pinned_ + L"\\Other.lnk", root_ + L"\\other.exe"));
  ASSERT_TRUE(MakeLink(pinned_ + L"\\subdir\\Nested.lnk", old_));
  // The old target is passed in capitals while the link holds it as written, so the match must
  // ignore case.
  std::wstring upper = old_;
  CharUpperW(upper.data());
  zh::RetargetShortcutsIn(pinned_, upper, new_);
  EXPECT_EQ(TargetOf(pinned_ + L"\\Zarazi.lnk"), new_);
  EXPECT_EQ(TargetOf(pinned_ + L"\\Other.lnk"), root_ + L"\\other.exe");
  // Nested.lnk has the old target too, yet stays: subfolders aren't part of the repair.
  EXPECT_EQ(TargetOf(pinned_ + L"\\subdir\\Nested.lnk"), old_);
}

// A second name of a shortcut outside: that file is someone else's.
TEST_F(TaskbarTest, HardLinkedShortcutIsLeft) {
  const std::wstring theirs = outside_ + L"\\Zarazi.lnk";
  ASSERT_TRUE(MakeLink(theirs, old_));
  // Both names lead to one file, so a write through the pinned name would show in theirs. Own.lnk
  // proves that the walk did run.
  ASSERT_TRUE(CreateHardLinkW((pinned_ + L"\\Zarazi.lnk").c_str(), theirs.c_str(), nullptr));
  ASSERT_TRUE(MakeLink(pinned_ + L"\\Own.lnk", old_));
  zh::RetargetShortcutsIn(pinned_, old_, new_);
  EXPECT_EQ(TargetOf(theirs), old_);
  EXPECT_EQ(TargetOf(pinned_ + L"\\Own.lnk"), new_);
}

// The link matches by target, so its location alone must keep it unchanged.
TEST_F(TaskbarTest, FolderOutsideTheUserFoldersIsLeft) {
  ASSERT_TRUE(MakeLink(outside_ + L"\\Zarazi.lnk", old_));
  zh::RetargetShortcutsIn(outside_, old_, new_);
  EXPECT_EQ(TargetOf(outside_ + L"\\Zarazi.lnk"), old_);
}

}  // namespace
