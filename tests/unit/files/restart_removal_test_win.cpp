// Restart-time removal of files in use, by the rule of who else could
// re-point their paths. These schedule real restart operations, so they run
// only under the lock of the acceptance case that owns that list
// (files_restart_repoint sets ZH_RESTART_LIST_LOCKED); each withdraws its own.
#include <windows.h>
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/name_fold.h"
#include "files/removal_pending_win.h"
#include "files/removal_win.h"
#include "files/restart_removal_win.h"

namespace {

std::vector<std::wstring> PendingList() {
  constexpr wchar_t kKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kKey, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ,
                   nullptr, nullptr, &bytes) != ERROR_SUCCESS)
    return {};
  std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 1);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kKey, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ,
                   nullptr, data.data(), &bytes) != ERROR_SUCCESS)
    return {};
  std::vector<std::wstring> out;
  for (const wchar_t* p = data.data(); p < data.data() + bytes / sizeof(wchar_t) && *p;
       p += wcslen(p) + 1) {
    out.emplace_back(p);
    p += wcslen(p) + 1;  // the pair's empty destination
    if (p >= data.data() + bytes / sizeof(wchar_t)) break;
  }
  return out;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Mentions(const std::vector<std::wstring>& list, const std::wstring& fragment) {
  const std::wstring f = zh::UpcaseName(fragment);
  for (const std::wstring& s : list)
    if (zh::UpcaseName(s).find(f) != std::wstring::npos) return true;
  return false;
}

class RestartRemovalWinTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("ZH_RESTART_LIST_LOCKED"))
      GTEST_SKIP() << "schedules restart operations: run by nsis_files_restart_repoint";
    // On the system drive's root, as an application folder would be: its
    // parents are the system's.
    root_ = L"C:\\zh_restart_" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
  }
  void TearDown() override {
    for (HANDLE h : held_) CloseHandle(h);
    if (root_.empty()) return;
    zh::DeletePendingOperations(root_);
    // The process keeps its pending folder for later tests: only what was
    // moved into it goes (the case removes the folder afterwards).
    for (const std::wstring& pending : PendingFolders()) {
      zh::DeletePendingOperations(pending);
      for (const std::wstring& moved : Listed(pending)) DeleteFileW(moved.c_str());
    }
    zh::EnsureRemoveDirectory(root_, {});
  }

  // Everyone may change it, or only Administrators and SYSTEM.
  void Secure(const std::wstring& path, bool everyone) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        everyone ? L"D:P(A;OICI;FA;;;WD)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"
                 : L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
        SDDL_REVISION_1, &sd, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    EXPECT_EQ(SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, dacl, nullptr),
              DWORD(ERROR_SUCCESS));
    LocalFree(sd);
  }
  std::wstring Dir(const std::wstring& name) {
    const std::wstring path = root_ + L"\\" + name;
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
  }
  // movable: held with delete access and every sharing, as a program that
  // allows renaming holds it; else without delete sharing.
  std::wstring Held(const std::wstring& path, bool movable) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | (movable ? DELETE : 0),
                           FILE_SHARE_READ | FILE_SHARE_WRITE | (movable ? FILE_SHARE_DELETE : 0),
                           nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << path;
    held_.push_back(h);
    return path;
  }
  // The members of a folder that match the pattern, as full paths.
  static std::vector<std::wstring> Listed(const std::wstring& folder,
                                          const wchar_t* pattern = L"*") {
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return out;
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") out.push_back(folder + L"\\" + name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return out;
  }
  static std::vector<std::wstring> PendingFolders() { return Listed(L"C:", L"ZaraziPending.*"); }

  std::wstring root_;
  std::vector<HANDLE> held_;
};

TEST_F(RestartRemovalWinTest, HeldFileInFolderOthersCanChangeIsMovedOut) {
  Secure(root_, true);
  const std::wstring app = Dir(L"app");
  const std::wstring file = Held(app + L"\\held.dll", true);
  CloseHandle(CreateFileW((app + L"\\other.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          0, nullptr));

  EXPECT_TRUE(zh::EnsureRemoveDirectory(app, {}));

  EXPECT_FALSE(Exists(app)) << "emptied, so removed at once";
  const auto folders = PendingFolders();
  ASSERT_EQ(folders.size(), 1u);
  const auto moved = Listed(folders[0]);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_TRUE(moved[0].ends_with(L".held.dll")) << moved[0];
  const auto list = PendingList();
  EXPECT_FALSE(Mentions(list, root_)) << "nothing scheduled by the path others can re-point";
  std::vector<std::wstring> ours;
  for (const std::wstring& s : list)
    if (Mentions({s}, folders[0])) ours.push_back(s);
  EXPECT_EQ(ours, (std::vector<std::wstring>{L"\\??\\" + moved[0], L"\\??\\" + folders[0]}));
}

TEST_F(RestartRemovalWinTest, HeldFileInFolderOnlyAdministratorsChangeIsScheduledInPlace) {
  Secure(root_, false);
  const std::wstring app = Dir(L"app");
  const std::wstring file = Held(app + L"\\held.dll", true);

  EXPECT_TRUE(zh::EnsureRemoveDirectory(app, {}));

  EXPECT_TRUE(Exists(file));
  const auto list = PendingList();
  std::vector<std::wstring> ours;
  for (const std::wstring& s : list)
    if (Mentions({s}, root_)) ours.push_back(s);
  EXPECT_EQ(ours, (std::vector<std::wstring>{L"\\??\\" + file, L"\\??\\" + app}));
  EXPECT_FALSE(Mentions(list, L"ZaraziPending."));
}

TEST_F(RestartRemovalWinTest, FileThatCannotBeMovedIsLeftUnscheduled) {
  Secure(root_, true);
  const std::wstring app = Dir(L"app");
  const std::wstring file = Held(app + L"\\held.dll", false);

  EXPECT_FALSE(zh::ScheduleRemovalAtRestart(file));
  EXPECT_FALSE(zh::EnsureRemoveDirectory(app, {})) << "the folder still holds it";

  EXPECT_TRUE(Exists(file));
  EXPECT_FALSE(Mentions(PendingList(), root_));
  for (const std::wstring& folder : PendingFolders()) EXPECT_TRUE(Listed(folder).empty());
}

TEST_F(RestartRemovalWinTest, MovedMembersOfOneVolumeShareOneFolder) {
  Secure(root_, true);
  const std::wstring a = Held(Dir(L"a") + L"\\same.dll", true);
  const std::wstring b = Held(Dir(L"b") + L"\\same.dll", true);

  EXPECT_TRUE(zh::ScheduleRemovalAtRestart(a));
  EXPECT_TRUE(zh::ScheduleRemovalAtRestart(b));

  EXPECT_FALSE(Exists(a));
  EXPECT_FALSE(Exists(b));
  const auto folders = PendingFolders();
  ASSERT_EQ(folders.size(), 1u);
  const auto moved = Listed(folders[0]);
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_TRUE(moved[0].ends_with(L".same.dll") && moved[1].ends_with(L".same.dll"));
  const std::wstring f = L"\\??\\" + folders[0];
  std::vector<std::wstring> ours;
  for (const std::wstring& s : PendingList())
    if (Mentions({s}, folders[0])) ours.push_back(s);
  // The folder's own removal after each member, so one comes after the last.
  ASSERT_EQ(ours.size(), 4u);
  EXPECT_TRUE(ours[0].ends_with(L".same.dll"));
  EXPECT_EQ(ours[1], f);
  EXPECT_TRUE(ours[2].ends_with(L".same.dll"));
  EXPECT_NE(ours[0], ours[2]);
  EXPECT_EQ(ours[3], f);
}

// Where the program cannot make directory links (Wine's are made on the
// host), the case hands one in: ZH_RESTART_LINK leading to
// ZH_RESTART_LINK_TARGET.
TEST_F(RestartRemovalWinTest, LinkOnTheWayIsNeverFollowedNorScheduled) {
  std::wstring real = Dir(L"real"), link = root_ + L"\\link";
  if (!CreateSymbolicLinkW(link.c_str(), real.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) ||
      !Exists(link)) {
    const char* given = std::getenv("ZH_RESTART_LINK");
    const char* target = std::getenv("ZH_RESTART_LINK_TARGET");
    if (!given || !target) GTEST_SKIP() << "no directory link to go through";
    link.assign(given, given + strlen(given));
    real.assign(target, target + strlen(target));
  }
  ASSERT_TRUE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  const std::wstring through = Held(link + L"\\held.dll", true);

  EXPECT_FALSE(zh::ScheduleRemovalAtRestart(through));

  EXPECT_TRUE(Exists(real + L"\\held.dll")) << "the link's target is not moved";
  const auto list = PendingList();
  EXPECT_FALSE(Mentions(list, link));
  EXPECT_FALSE(Mentions(list, real));
  for (const std::wstring& folder : PendingFolders()) EXPECT_FALSE(Mentions(list, folder));
  for (HANDLE h : held_) CloseHandle(h);
  held_.clear();
  DeleteFileW((real + L"\\held.dll").c_str());
}

}  // namespace
