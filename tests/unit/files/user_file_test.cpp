#include "files/user_file.h"

#include <gtest/gtest.h>

namespace {

using zh::userfile::ComparableText;
using zh::userfile::ComponentsBelow;
using zh::userfile::Found;
using zh::userfile::Judge;
using zh::userfile::Refusal;
using zh::userfile::UserFolder;
using zh::userfile::Within;

TEST(UserFileText, ComparableTextDropsPrefixesAndCase) {
  EXPECT_EQ(ComparableText(L"\\\\?\\C:\\Users\\Bob\\"), L"c:\\users\\bob");
  EXPECT_EQ(ComparableText(L"C:/Users//Bob/AppData"), L"c:\\users\\bob\\appdata");
  EXPECT_EQ(ComparableText(L"\\\\?\\UNC\\srv\\Share\\x"), L"\\\\srv\\share\\x");
  EXPECT_EQ(ComparableText(L"\\??\\D:\\x"), L"d:\\x");
  EXPECT_EQ(ComparableText(L"/home/u/"), L"\\home\\u");
}

TEST(UserFileText, WithinIsComponentWise) {
  struct Row {
    const wchar_t* folder;
    const wchar_t* path;
    bool within;
  } rows[] = {
      {L"C:\\Users\\bob\\AppData\\Roaming", L"c:\\users\\BOB\\appdata\\roaming\\Ruzavor\\x.log",
       true},
      {L"C:\\Users\\bob\\AppData\\Roaming", L"\\\\?\\C:\\Users\\bob\\AppData\\Roaming", true},
      {L"C:\\Users\\bob\\AppData\\Roaming\\", L"C:\\Users\\bob\\AppData\\Roaming\\a", true},
      {L"C:\\Users\\bob\\AppData\\Roaming", L"C:\\Users\\bob\\AppData\\RoamingX\\a", false},
      {L"C:\\Users\\bob\\AppData\\Roaming", L"C:\\Users\\bob\\AppData", false},
      {L"C:\\Users\\bob\\AppData\\Roaming", L"D:\\Users\\bob\\AppData\\Roaming\\a", false},
      {L"", L"C:\\a", false},
  };
  for (const auto& r : rows) EXPECT_EQ(Within(r.folder, r.path), r.within) << r.path;
}

TEST(UserFileText, ComponentsBelowKeepCase) {
  auto parts = ComponentsBelow(L"c:\\users\\bob\\", L"\\\\?\\C:\\Users\\Bob\\Ruzavor\\Logs\\A.log");
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], L"Ruzavor");
  EXPECT_EQ(parts[2], L"A.log");
  EXPECT_TRUE(ComponentsBelow(L"C:\\a\\b", L"C:\\a\\b").empty());
}

TEST(UserFileJudge, LinksOnlyWhereTheyLeadOutside) {
  // The user's roaming folder relocated to another drive by a folder link.
  UserFolder user{L"C:\\Users\\bob\\AppData\\Roaming", L"\\\\?\\D:\\bob\\Roaming"};
  struct Row {
    const wchar_t* finalPath;
    uint32_t links;
    bool isFile, last, opened;
    Refusal want;
  } rows[] = {
      {L"\\\\?\\D:\\bob\\Roaming\\Ruzavor", 1, false, false, true, Refusal::kNone},
      {L"\\\\?\\D:\\bob\\Roaming\\Ruzavor\\x.log", 1, true, true, true, Refusal::kNone},
      {L"\\\\?\\C:\\Users\\bob\\AppData\\Roaming\\Ruzavor", 1, false, false, true, Refusal::kNone},
      {L"\\\\?\\C:\\Windows\\System32", 1, false, false, true, Refusal::kLinkOutside},
      {L"\\\\?\\D:\\bob\\Roaming\\Ruzavor\\x.log", 2, true, true, true, Refusal::kManyNames},
      {L"\\\\?\\C:\\Windows\\win.ini", 2, true, true, true, Refusal::kLinkOutside},
      {L"", 1, true, true, false, Refusal::kUnresolvable},
  };
  for (const auto& r : rows) {
    Found f;
    f.opened = r.opened;
    f.finalPath = r.finalPath;
    f.links = r.links;
    f.isFile = r.isFile;
    EXPECT_EQ(Judge(user, f, r.last), r.want) << r.finalPath;
  }
}

}  // namespace
