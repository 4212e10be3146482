// The Windows variant on a folder of this test's own, named as a user folder:
// hard links planted there (the links Wine can make itself) are refused
// before anything is written, and truncation waits for the checks.
#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/text.h"
#include "files/user_file_win.h"
#include "installer/installer_log.h"
#include "process/processes_win.h"
#include "report/client_log/log_platform.h"
#include "report/device/device_profile.h"
#include "report/records/stored_config.h"
#include "report/storage/request_storage.h"
#include "report_client_testing.h"
#include "win/scoped_win.h"

using zh::userfile::Channel;
using zh::userfile::Disposition;
using zh::userfile::Refusal;

namespace {

std::wstring ReadAll(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return L"<missing>";
  char buf[256];
  DWORD n = 0;
  ReadFile(h, buf, sizeof buf, &n, nullptr);
  CloseHandle(h);
  return std::wstring(buf, buf + n);
}

void WriteAll(const std::wstring& path, const char* text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(h, text, DWORD(strlen(text)), &n, nullptr);
  CloseHandle(h);
}

class UserFileWin : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // Wine hands out the same process ids run after run: start from nothing.
    root = std::wstring(temp) + L"zh-userfile-" + std::to_wstring(GetCurrentProcessId());
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    user = root + L"\\user";
    outside = root + L"\\outside";
    ASSERT_TRUE(zh::userfile::CreateFolders(user, Channel::kDebugger));
    ASSERT_TRUE(zh::userfile::CreateFolders(outside, Channel::kDebugger));
    WriteAll(outside + L"\\precious.txt", "precious");
    zh::userfile::SetUserFoldersForTest({user});
  }
  void TearDown() override {
    zh::userfile::SetUserFoldersForTest({});
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::wstring root, user, outside;
};

TEST_F(UserFileWin, HardLinkIsRefusedBeforeAnyWrite) {
  ASSERT_TRUE(CreateHardLinkW((user + L"\\hard.log").c_str(), (outside + L"\\precious.txt").c_str(),
                              nullptr));
  for (Disposition d : {Disposition::kOpenAlways, Disposition::kTruncate}) {
    Refusal why = Refusal::kNone;
    HANDLE h = zh::userfile::OpenFile(user + L"\\hard.log", FILE_APPEND_DATA, FILE_SHARE_READ, d,
                                      Channel::kDebugger, &why);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(why, Refusal::kManyNames);
    EXPECT_EQ(
        zh::userfile::OpenStream(user + L"\\hard.log", FILE_SHARE_READ, d, Channel::kDebugger),
        nullptr);
  }
  EXPECT_EQ(ReadAll(outside + L"\\precious.txt"), L"precious");
}

TEST_F(UserFileWin, PlainFilesOpenCreateAndTruncate) {
  WriteAll(user + L"\\plain.log", "old text");
  HANDLE h = zh::userfile::OpenFile(user + L"\\plain.log", GENERIC_WRITE, FILE_SHARE_READ,
                                    Disposition::kTruncate, Channel::kDebugger);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(ReadAll(user + L"\\plain.log"), L"");
  ASSERT_TRUE(zh::userfile::CreateFolders(user + L"\\Logs", Channel::kDebugger));
  FILE* f = zh::userfile::OpenStream(user + L"\\Logs\\a.log", FILE_SHARE_READ,
                                     Disposition::kOpenAlways, Channel::kDebugger);
  ASSERT_NE(f, nullptr);
  fputs("line\n", f);
  fclose(f);
  EXPECT_EQ(ReadAll(user + L"\\Logs\\a.log"), L"line\n");
  // Outside every user folder no rule applies.
  h = zh::userfile::OpenFile(outside + L"\\precious.txt", FILE_READ_DATA, FILE_SHARE_READ,
                             Disposition::kOpenExisting, Channel::kDebugger);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

// Each open site of the installer and the report client, with its file
// planted as a hard link to a file outside: the outside file is unchanged and
// the site carries on.
TEST_F(UserFileWin, EveryOpenSiteRefusesAHardLinkedFile) {
  const std::wstring precious = outside + L"\\precious.txt";
  auto config = report_testing::Config(zh::WideToUtf8(user));
  const std::wstring db = user + L"\\" + zh::Utf8ToWide(dovaze::DatabaseFileName(config.app_key));
  struct Row {
    const char* site;
    std::wstring name;  // planted as a hard link
    std::function<void()> act;
  } rows[] = {
      {"installer log", user + L"\\t_links_2026122300.log",
       [&] {
         zh::log::LogFile file;
         EXPECT_FALSE(file.Open(zh::WideToUtf8(user + L"\\t_links_2026122300.log")));
       }},
      {"client log", user + L"\\dovaze_report.log",
       [&] { EXPECT_EQ(minilib::OpenLogFile(user + L"\\dovaze_report.log"), nullptr); }},
      // A rotation replaces that name alone: the file it shared stays.
      {"client log backup", user + L"\\dovaze_report.log.bak",
       [&] {
         const std::wstring log = user + L"\\dovaze_report.log";
         FILE* file = minilib::OpenLogFile(log);
         ASSERT_NE(file, nullptr);
         std::fputs("rotated", file);
         EXPECT_TRUE(minilib::MoveOpenLogFile(file, log, log + L".bak"));
         std::fclose(file);
         EXPECT_EQ(ReadAll(log + L".bak"), L"rotated");
         EXPECT_EQ(GetFileAttributesW(log.c_str()), INVALID_FILE_ATTRIBUTES);
       }},
      {"report database", db,
       [&] {
         dovaze::StoredConfig() = config;
         dovaze::RequestStorage store;
         EXPECT_FALSE(store.Init(zh::WideToUtf8(user), config));
       }},
      // A journal beside no database is stale: SQLite drops its name.
      {"report journal", db + L"-journal",
       [&] {
         dovaze::StoredConfig() = config;
         dovaze::RequestStorage store;
         EXPECT_TRUE(store.Init(zh::WideToUtf8(user), config));
         DeleteFileW(db.c_str());
       }},
      {"device profile", user + L"\\GlobalMgr.db",
       [&] {
         ZUZedOZ::Components c{"1a2b3c4d5e6f", std::string("disk"), std::string("cpu")};
         uint8_t id[16] = {};
         ZUZedOZ::ComputeIdWithProfile(c, zh::WideToUtf8(user + L"\\GlobalMgr.db"), id);
       }},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.site);
    WriteAll(precious, "precious");
    ASSERT_TRUE(CreateHardLinkW(r.name.c_str(), precious.c_str(), nullptr));
    r.act();
    EXPECT_EQ(ReadAll(precious), L"precious");
    DeleteFileW(r.name.c_str());
  }
}

}  // namespace

// Every creating open in the user's folders runs as the signed-in user, so
// that a redirect planted there can only reach what that user may write:
// the folders, the installer log, the store with its journal and index.
TEST_F(UserFileWin, CreatesInTheUserFoldersRunAsTheSignedInUser) {
  zh::win::Handle shell(zh::ShellToken());
  ASSERT_TRUE(shell) << "the prefix has no shell process to take the user from";
  const auto before = zh::userfile::CreateCountsForTest();
  ASSERT_TRUE(zh::userfile::CreateFolders(user + L"\\a\\b", Channel::kDebugger));
  zh::log::LogFile log;
  ASSERT_TRUE(log.Open(zh::WideToUtf8(user + L"\\a\\b\\t_as_user.log")));
  auto config = report_testing::Config(zh::WideToUtf8(user + L"\\a"));
  dovaze::StoredConfig() = config;
  {
    dovaze::RequestStorage store;
    ASSERT_TRUE(store.Init(zh::WideToUtf8(user + L"\\a"), config));
  }
  const auto after = zh::userfile::CreateCountsForTest();
  EXPECT_GE(after.asUser - before.asUser, 4u);
  EXPECT_EQ(after.notAsUser, before.notAsUser);
  // And the thread is itself again afterwards.
  HANDLE token = nullptr;
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
}

// A side file of the store planted as a hard link (the shared-memory index,
// which SQLite opens on its own, later than the database): the store does not
// open it and the file it shares is unchanged.
TEST_F(UserFileWin, TheStoresIndexFilePlantedAsAHardLinkIsNotMapped) {
  const std::wstring precious = outside + L"\\precious.txt";
  std::string big(40000, 'p');
  WriteAll(precious, big.c_str());
  auto config = report_testing::Config(zh::WideToUtf8(user));
  const std::wstring db = user + L"\\" + zh::Utf8ToWide(dovaze::DatabaseFileName(config.app_key));
  dovaze::StoredConfig() = config;
  {
    dovaze::RequestStorage store;
    ASSERT_TRUE(store.Init(zh::WideToUtf8(user), config));
  }
  DeleteFileW((db + L"-shm").c_str());
  ASSERT_TRUE(CreateHardLinkW((db + L"-shm").c_str(), precious.c_str(), nullptr));
  {
    dovaze::RequestStorage store;
    store.Init(zh::WideToUtf8(user), config);
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(precious.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 40000u);
  EXPECT_EQ(ReadAll(precious).substr(0, 8), L"pppppppp");
}

// The client log's rotation and the store's set-aside rename in the user's
// folder by handle, replacing what is there; a name that is not there fails.
TEST_F(UserFileWin, RenameByHandleReplacesTheTarget) {
  WriteAll(user + L"\\a.log", "new");
  WriteAll(user + L"\\a.log.bak", "old");
  ASSERT_TRUE(
      zh::userfile::RenameFile(user + L"\\a.log", user + L"\\a.log.bak", Channel::kDebugger))
      << GetLastError();
  EXPECT_EQ(ReadAll(user + L"\\a.log.bak"), L"new");
  EXPECT_EQ(ReadAll(user + L"\\a.log"), L"<missing>");
  EXPECT_FALSE(
      zh::userfile::RenameFile(user + L"\\gone.log", user + L"\\x.log", Channel::kDebugger));
  EXPECT_TRUE(zh::userfile::RemoveFile(user + L"\\a.log.bak", Channel::kDebugger));
  EXPECT_EQ(ReadAll(user + L"\\a.log.bak"), L"<missing>");
}
