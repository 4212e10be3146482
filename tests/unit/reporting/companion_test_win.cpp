// The companion library on the real loader: what is refused, where its
// dependencies are looked for, and the access check the refusal rests on.
#include <windows.h>
// after windows.h
#include <gtest/gtest.h>
#include <sddl.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "installer/installer_log.h"
#include "nsis_driver_win.h"
#include "reporting/companion.h"
#include "reporting/companion_win.h"

namespace {

namespace fs = std::filesystem;

std::wstring TempPath(const std::wstring& name) {
  wchar_t dir[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, dir);
  return std::wstring(dir) + name;
}

// A fresh folder under the temporary folder, removed with what it holds.
class Folder {
 public:
  explicit Folder(const std::wstring& name)
      : path_(TempPath(name + L"_" + std::to_wstring(GetCurrentProcessId()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }
  void Take(const std::wstring& from, const std::wstring& name) const {
    ASSERT_TRUE(CopyFileW(from.c_str(), (*this / name).c_str(), FALSE)) << from;
  }

 private:
  std::wstring path_;
};

// The installer log of one test, in a folder of its own.
class LogCapture {
 public:
  LogCapture() : folder_(L"zh_companion_log") {
    auto& sink = zh::log::Sink::Instance();
    sink.ResetForTest();
    sink.SetEcho(false);
    sink.SetThreshold(zh::log::kInfo);
    sink.SetName("companion");
    sink.SetDirectory(fs::path(folder_.path()).string() + "\\");
  }
  ~LogCapture() { zh::log::Sink::Instance().ResetForTest(); }
  std::string Text() const {
    std::ifstream f(fs::path(zh::log::Sink::Instance().FilePath()), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

 private:
  Folder folder_;
};

const std::wstring kStandIn = zh::test::BuildPath(L"companion\\rezurade.dll");
const std::wstring kNeedsDep = zh::test::BuildPath(L"companion_dep\\rezurade.dll");
const std::wstring kDep = zh::test::BuildPath(L"companion_dep\\zhdep.dll");

TEST(CompanionLibrary, RefusedAndLoggedWhereTheUserCanChangeItAndItIsUnsigned) {
  // Every folder here belongs to the Wine user, so the user can change it.
  LogCapture log;
  EXPECT_EQ(zh::ReadCompanionText(kStandIn), std::nullopt);
  const std::string text = log.Text();
  EXPECT_NE(text.find("|warning |"), std::string::npos) << text;
  EXPECT_NE(text.find("|SetDefaultDataFields|companion library not loaded, sdk_id left empty: "
                      "the signed-in user can change the library or its folder"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("companion\\rezurade.dll"), std::string::npos) << text;
}

TEST(CompanionLibrary, NothingWithoutAUsableLibraryAndNothingLoggedForAMissingOne) {
  LogCapture log;
  const std::wstring notALibrary = TempPath(L"zh_not_a_library.dll");
  std::ofstream(notALibrary.c_str()) << "plain text, not a program";
  const std::wstring missing[] = {
      TempPath(L"zh_missing_dir\\rezurade.dll"),  // no such file
      zh::test::BuildPath(L"companion"),          // a directory
  };
  for (const auto& path : missing) EXPECT_EQ(zh::ReadCompanionText(path), std::nullopt);
  EXPECT_EQ(log.Text().find("companion library"), std::string::npos);
  // A file that does not load, and a library that loads but has no k1, as
  // the loads that are allowed would meet them.
  for (auto use : {zh::CompanionUse::kLoadBesideAndSystem, zh::CompanionUse::kLoadSystemOnly}) {
    EXPECT_EQ(zh::LoadCompanionText(notALibrary, use), std::nullopt);
    EXPECT_EQ(zh::LoadCompanionText(zh::test::BuildPath(L"plugin\\ZaraziHelper.dll"), use),
              std::nullopt);
  }
  DeleteFileW(notALibrary.c_str());
}

TEST(CompanionLibrary, LoadedAsAllowedItPublishesItsText) {
  ASSERT_TRUE(zh::SafeLibrarySearchOffered());
  for (auto use : {zh::CompanionUse::kLoadBesideAndSystem, zh::CompanionUse::kLoadSystemOnly})
    EXPECT_EQ(zh::LoadCompanionText(kStandIn, use), std::optional<std::string>("zh-test-sdk-7f3a"));
  for (auto use : {zh::CompanionUse::kSkipChangeable, zh::CompanionUse::kSkipNoSafeSearch,
                   zh::CompanionUse::kSkipUnknownRights})
    EXPECT_EQ(zh::LoadCompanionText(kStandIn, use), std::nullopt);
}

TEST(CompanionLibrary, DependenciesComeFromItsOwnFolderOnlyWhenAllowed) {
  Folder beside(L"zh_companion_beside");
  beside.Take(kNeedsDep, L"rezurade.dll");
  beside.Take(kDep, L"zhdep.dll");
  EXPECT_EQ(zh::LoadCompanionText(beside / L"rezurade.dll", zh::CompanionUse::kLoadBesideAndSystem),
            std::optional<std::string>("zh-test-sdk-with-dep"));
  // Signed but in a folder the user can fill: what lies beside is not used.
  EXPECT_EQ(zh::LoadCompanionText(beside / L"rezurade.dll", zh::CompanionUse::kLoadSystemOnly),
            std::nullopt);
}

TEST(CompanionLibrary, DependenciesNeverComeFromTheCurrentFolderOrPath) {
  Folder alone(L"zh_companion_alone"), current(L"zh_companion_cwd"), onPath(L"zh_companion_path");
  alone.Take(kNeedsDep, L"rezurade.dll");
  current.Take(kDep, L"zhdep.dll");
  onPath.Take(kDep, L"zhdep.dll");
  wchar_t oldDir[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, oldDir);
  std::wstring oldPath(32767, L'\0');
  oldPath.resize(GetEnvironmentVariableW(L"PATH", oldPath.data(), DWORD(oldPath.size())));
  SetCurrentDirectoryW(current.path().c_str());
  SetEnvironmentVariableW(L"PATH", (onPath.path() + L";" + oldPath).c_str());
  const std::wstring library = alone / L"rezurade.dll";
  for (auto use : {zh::CompanionUse::kLoadBesideAndSystem, zh::CompanionUse::kLoadSystemOnly})
    EXPECT_EQ(zh::LoadCompanionText(library, use), std::nullopt);
  // The old way of loading would have found it there.
  HMODULE old = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  EXPECT_NE(old, nullptr);
  if (old) FreeLibrary(old);
  SetCurrentDirectoryW(oldDir);
  SetEnvironmentVariableW(L"PATH", oldPath.c_str());
}

std::wstring UserSid(HANDLE token) {
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buf(size, '\0');
  if (!GetTokenInformation(token, TokenUser, buf.data(), size, &size)) return {};
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf.data())->User.Sid, &text))
    return {};
  std::wstring out = text;
  LocalFree(text);
  return out;
}

TEST(CompanionRights, AnyOneChangeRightGrantedToTheUserCounts) {
  zh::win::Handle identity = zh::ShellUserIdentity();
  ASSERT_TRUE(identity);
  const std::wstring user = UserSid(identity.get());
  ASSERT_FALSE(user.empty());
  const std::wstring protectedBase = L"O:SYG:SYD:P(A;;FA;;;SY)(A;;0x1200a9;;;WD)";
  struct Case {
    std::wstring sddl;
    DWORD rights;
    bool changeable;
  } const cases[] = {
      // Read and list only, owned by the system: safe.
      {protectedBase, zh::kFolderChangeRights, false},
      {protectedBase, zh::kFileChangeRights, false},
      {L"O:SYG:SYD:P", zh::kFolderChangeRights, false},
      // Each one right alone is enough; asking for all at once would miss it.
      {protectedBase + L"(A;;0x2;;;" + user + L")", zh::kFolderChangeRights, true},
      {protectedBase + L"(A;;0x4;;;" + user + L")", zh::kFolderChangeRights, true},
      {protectedBase + L"(A;;WD;;;" + user + L")", zh::kFolderChangeRights, true},
      {protectedBase + L"(A;;WO;;;" + user + L")", zh::kFolderChangeRights, true},
      {protectedBase + L"(A;;SD;;;WD)", zh::kFolderChangeRights, true},
      {protectedBase + L"(A;;0x2;;;" + user + L")", zh::kFileChangeRights, true},
      {protectedBase + L"(A;;GW;;;" + user + L")", zh::kFileChangeRights, true},
      // Rights for someone else do not count.
      {protectedBase + L"(A;;FA;;;S-1-5-21-1-2-3-4242)", zh::kFolderChangeRights, false},
      // The owner may always change the rules; no rules at all let anyone.
      {L"O:" + user + L"G:SYD:P(A;;0x1200a9;;;WD)", zh::kFolderChangeRights, true},
      {L"O:SYG:SY", zh::kFolderChangeRights, true},
  };
  for (const auto& c : cases) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        c.sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        << c.sddl;
    EXPECT_EQ(zh::GrantsAnyOf(identity.get(), descriptor, c.rights), std::optional(c.changeable))
        << c.sddl;
    LocalFree(descriptor);
  }
  EXPECT_EQ(zh::GrantsAnyOf(nullptr, nullptr, zh::kFolderChangeRights), std::nullopt);
}

TEST(CompanionRights, WineGivesTheUserEveryFolderAndFile) {
  // Measured, not wished for: under Wine the user owns every file, so the
  // real check finds the build's folder and library changeable.
  zh::win::Handle identity = zh::ShellUserIdentity();
  ASSERT_TRUE(identity);
  zh::win::Handle folder(CreateFileW(zh::test::BuildPath(L"companion").c_str(), READ_CONTROL,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  ASSERT_TRUE(folder);
  EXPECT_EQ(zh::GrantsAnyOnObject(identity.get(), folder.get(), zh::kFolderChangeRights),
            std::optional(true));
}

}  // namespace
