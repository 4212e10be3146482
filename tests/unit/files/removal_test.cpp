/*
 * Covers the decisions of a recursive removal as tables of inputs and expected verdicts.
 * RefuseRemoval judges the target path whatever its spelling, and PlanWalk splits a path into a
 * root and the names to open below it. Each member is classified from its listing, compared with
 * what was actually opened, and then deleted or left. Error codes decide whether a failed deletion
 * calls for a restart.
 */
#include "files/removal.h"

#include <gtest/gtest.h>

namespace {

using zh::MemberAction;

TEST(Removal, MemberClassification) {
  const std::vector<std::wstring> keep = {L"keep"};
  // Excluded names win over the kind of member: keep is kExcluded both as a file (0x20) and as a
  // directory (0x10). The reparse bit 0x400 wins over the directory bit, so 0x410 is unlinked;
  // descending would reach the members of the link's target instead.
  const struct {
    const wchar_t* name;
    uint32_t attributes;
    MemberAction action;
  } cases[] = {
      {L".", 0x10, MemberAction::kIgnore},
      {L"..", 0x10, MemberAction::kIgnore},
      {L"keep", 0x20, MemberAction::kExcluded},
      {L"keep", 0x10, MemberAction::kExcluded},
      {L"Keep", 0x20, MemberAction::kDeleteFile},  // exact letter case only
      {L"keep.txt", 0x20, MemberAction::kDeleteFile},
      {L"kee", 0x10, MemberAction::kDescend},
      {L"data", 0x10, MemberAction::kDescend},
      {L"data", 0x11, MemberAction::kDescend},   // read-only directory
      {L"link", 0x410, MemberAction::kUnlink},   // junction or directory link
      {L"flink", 0x420, MemberAction::kUnlink},  // a file link: the link alone
      {L"...", 0x20, MemberAction::kDeleteFile},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zh::ClassifyMember(c.name, c.attributes, keep), c.action) << c.name;
  // Without a keep list the same name is an ordinary file.
  EXPECT_EQ(zh::ClassifyMember(L"keep", 0x20, {}), MemberAction::kDeleteFile);
}

TEST(Removal, FailureClassification) {
  // 32 is a sharing violation and 33 a lock violation: something else is using the file. Access
  // denied (5) and a missing file (2) do not qualify.
  for (uint32_t e : {32u, 33u}) EXPECT_TRUE(zh::FileDeleteNeedsRestart(e)) << e;
  for (uint32_t e : {2u, 5u, 145u, 0u}) EXPECT_FALSE(zh::FileDeleteNeedsRestart(e)) << e;
  // Directories follow their own rule: 145, not empty, calls for a restart beside 32, whereas 33
  // is a plain failure. 2 and 3 mean that the directory is no longer there.
  const struct {
    uint32_t error;
    zh::DirectoryFailure outcome;
  } cases[] = {
      {32, zh::DirectoryFailure::kRestart}, {145, zh::DirectoryFailure::kRestart},
      {2, zh::DirectoryFailure::kGone},     {3, zh::DirectoryFailure::kGone},
      {5, zh::DirectoryFailure::kFailed},   {33, zh::DirectoryFailure::kFailed},
      {267, zh::DirectoryFailure::kFailed},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zh::ClassifyDirectoryFailure(c.error), c.outcome) << c.error;
}

TEST(Removal, PathLength) {
  // Three units is the minimum. This is a test of length alone: the drive root passes here and is
  // turned down by RefuseRemoval.
  EXPECT_FALSE(zh::RemovalPathLongEnough(L""));
  EXPECT_FALSE(zh::RemovalPathLongEnough(L"C"));
  EXPECT_FALSE(zh::RemovalPathLongEnough(L"C:"));
  EXPECT_TRUE(zh::RemovalPathLongEnough(L"C:\\"));
}

// What was opened without following links, against what was listed.
TEST(Removal, OpenedMemberVerdict) {
  using zh::OpenedVerdict;
  // The flags of opened rank from last to first. A false last flag gives kElsewhere whatever the
  // others say; next, a true middle flag gives kLinkItself, even where a listed file opens as a
  // directory; after that the first flag is compared with listedDirectory. So {true, {true, true,
  // false}} is kElsewhere, not kLinkItself.
  const struct {
    bool listedDirectory;
    zh::OpenedMember opened;
    OpenedVerdict verdict;
  } cases[] = {
      {true, {true, false, true}, OpenedVerdict::kAsListed},
      {false, {false, false, true}, OpenedVerdict::kAsListed},
      // Swapped for a junction between listing and descent.
      {true, {true, true, true}, OpenedVerdict::kLinkItself},
      {false, {false, true, true}, OpenedVerdict::kLinkItself},
      {false, {true, true, true}, OpenedVerdict::kLinkItself},
      // The open was taken through a link to its target (Wine follows).
      {true, {true, false, false}, OpenedVerdict::kElsewhere},
      {false, {false, false, false}, OpenedVerdict::kElsewhere},
      {true, {true, true, false}, OpenedVerdict::kElsewhere},
      // A file now where a directory was listed, or the reverse.
      {true, {false, false, true}, OpenedVerdict::kChanged},
      {false, {true, false, true}, OpenedVerdict::kChanged},
  };
  int row = 0;
  for (const auto& c : cases)
    EXPECT_EQ(zh::JudgeOpened(c.listedDirectory, c.opened), c.verdict) << row++;
}

// A member listed as a link and found a plain object when opened was swapped
// in between: deleting it would delete something the listing never showed.
TEST(Removal, ASwappedMemberIsLeftNotDeleted) {
  using zh::Deletion;
  using zh::OpenedVerdict;
  // listedLink changes the outcome for kAsListed alone; the other three verdicts give the same
  // deletion for both values.
  const struct {
    bool listedLink;
    OpenedVerdict verdict;
    Deletion deletion;
  } cases[] = {
      {true, OpenedVerdict::kAsListed, Deletion::kLeaveChanged},
      {true, OpenedVerdict::kLinkItself, Deletion::kDelete},
      {true, OpenedVerdict::kElsewhere, Deletion::kLeaveOutside},
      {true, OpenedVerdict::kChanged, Deletion::kLeaveChanged},
      {false, OpenedVerdict::kAsListed, Deletion::kDelete},
      {false, OpenedVerdict::kLinkItself, Deletion::kDelete},
      {false, OpenedVerdict::kElsewhere, Deletion::kLeaveOutside},
      {false, OpenedVerdict::kChanged, Deletion::kLeaveChanged},
  };
  int row = 0;
  for (const auto& c : cases)
    EXPECT_EQ(zh::DecideDeletion(c.listedLink, c.verdict), c.deletion) << row++;
}

TEST(Removal, CanonicalFolderSpellings) {
  const struct {
    const wchar_t* path;
    const wchar_t* canonical;
  } cases[] = {
      {L"C:\\Windows", L"C:\\WINDOWS"},
      {L"c:/windows/", L"C:\\WINDOWS"},
      {L"C:\\\\Windows\\\\", L"C:\\WINDOWS"},
      {L"C:\\Program Files\\App\\..", L"C:\\PROGRAM FILES"},
      {L"C:\\Windows\\.\\System32\\..\\", L"C:\\WINDOWS"},
      {L"C:\\Windows.", L"C:\\WINDOWS"},
      {L"C:\\Windows \\", L"C:\\WINDOWS"},
      {L"\\\\?\\C:\\Windows", L"C:\\WINDOWS"},
      {L"\\??\\C:\\Windows", L"C:\\WINDOWS"},
      {L"C:\\", L"C:\\"},
      {L"C:", L"C:\\"},
      {L"C:\\..\\..", L"C:\\"},
      {L"\\\\server\\share\\", L"\\\\SERVER\\SHARE"},
      {L"\\\\?\\UNC\\server\\share\\dir", L"\\\\SERVER\\SHARE\\DIR"},
      {L"//server/share/dir/../", L"\\\\SERVER\\SHARE"},
      {L"C:\\Users\\\u0418\u0432\u0430\u043d", L"C:\\USERS\\\u0418\u0412\u0410\u041d"},
      {L"relative\\dir\\", L"RELATIVE\\DIR"},
  };
  for (const auto& c : cases) EXPECT_EQ(zh::CanonicalFolder(c.path), c.canonical) << c.path;
}

TEST(Removal, VolumeRootsAndProtectedFoldersAreRefused) {
  using zh::RemovalRefusal;
  const std::vector<std::wstring> guarded = {L"C:\\Windows", L"C:\\Windows\\system32",
                                             L"C:\\Program Files\\", L"C:\\Users\\Ivan"};
  const struct {
    const wchar_t* path;
    RemovalRefusal refusal;
  } cases[] = {
      {L"C:\\", RemovalRefusal::kVolumeRoot},
      {L"D:/", RemovalRefusal::kVolumeRoot},
      {L"\\\\?\\C:\\", RemovalRefusal::kVolumeRoot},
      {L"\\\\server\\share\\", RemovalRefusal::kVolumeRoot},
      {L"\\\\server\\share", RemovalRefusal::kVolumeRoot},
      {L"\\\\?\\UNC\\server\\share\\", RemovalRefusal::kVolumeRoot},
      {L"C:\\App\\..", RemovalRefusal::kVolumeRoot},
      {L"c:\\windows\\", RemovalRefusal::kProtectedFolder},
      {L"C:/WINDOWS/System32", RemovalRefusal::kProtectedFolder},
      {L"C:\\Windows\\System32\\drivers\\..\\", RemovalRefusal::kProtectedFolder},
      {L"C:\\Program Files\\App\\..\\", RemovalRefusal::kProtectedFolder},
      {L"C:\\Program Files.", RemovalRefusal::kProtectedFolder},
      {L"C:\\Users", RemovalRefusal::kProtectedFolder},  // holds a profile
      {L"C:\\users\\ivan", RemovalRefusal::kProtectedFolder},
      {L"C:\\Program Files\\App", RemovalRefusal::kNone},
      {L"C:\\Windows\\Temp\\setup", RemovalRefusal::kNone},
      {L"C:\\Users\\Ivan\\AppData\\Local\\App", RemovalRefusal::kNone},
      {L"C:\\Users\\Ivanov", RemovalRefusal::kNone},
      {L"C:\\WindowsApps", RemovalRefusal::kNone},
      {L"D:\\Zarazi", RemovalRefusal::kNone},
      // A drive's administrative share is the drive, on any host name.
      {L"\\\\localhost\\C$\\Windows", RemovalRefusal::kProtectedFolder},
      {L"\\\\?\\UNC\\127.0.0.1\\c$\\Windows\\", RemovalRefusal::kProtectedFolder},
      {L"\\\\host\\c$", RemovalRefusal::kVolumeRoot},
      {L"\\\\host\\c$\\Users", RemovalRefusal::kProtectedFolder},
      {L"\\\\host\\share$\\Windows", RemovalRefusal::kNone},
      // A volume or device named as such: its root is a root.
      {L"\\\\?\\Volume{0b1d2e3f-0000-0000-0000-100000000000}\\", RemovalRefusal::kVolumeRoot},
      {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume2", RemovalRefusal::kVolumeRoot},
  };
  for (const auto& c : cases) EXPECT_EQ(zh::RefuseRemoval(c.path, guarded), c.refusal) << c.path;
  // Folder protection comes from the caller's list: with an empty one, C:\Windows is not refused.
  EXPECT_EQ(zh::RefuseRemoval(L"C:\\Windows", {}), RemovalRefusal::kNone);
}

// Where the walk by handle starts and what it opens below; the volume and
// device spellings start at their own root, never at a guess of the drive.
TEST(Removal, WalkStartsAtTheRootAsTheSystemOpensIt) {
  // Unlike CanonicalFolder, the plan keeps the letter case and the prefix. In c:/a/./b/../c the ..
  // cancels b, so a and c remain below the root.
  const struct {
    const wchar_t* path;
    const wchar_t* root;
    std::vector<std::wstring> parts;
  } cases[] = {
      {L"C:\\Program Files\\App\\", L"C:\\", {L"Program Files", L"App"}},
      {L"c:/a/./b/../c", L"c:\\", {L"a", L"c"}},
      {L"\\\\?\\C:\\a", L"\\\\?\\C:\\", {L"a"}},
      {L"\\\\server\\share\\a\\b", L"\\\\server\\share\\", {L"a", L"b"}},
      {L"\\\\?\\UNC\\127.0.0.1\\c$\\Windows", L"\\\\?\\UNC\\127.0.0.1\\c$\\", {L"Windows"}},
      {L"\\\\?\\Volume{0b1d}\\Windows\\Temp", L"\\\\?\\Volume{0b1d}\\", {L"Windows", L"Temp"}},
      {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume2\\Windows",
       L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume2\\",
       {L"Windows"}},
      {L"relative\\dir", L"", {}},
  };
  for (const auto& c : cases) {
    const zh::WalkPlan plan = zh::PlanWalk(c.path);
    EXPECT_EQ(plan.root, c.root) << c.path;
    // An empty root means there is nothing to walk from, so the parts are not compared.
    if (plan.root.empty()) continue;
    EXPECT_EQ(plan.parts, c.parts) << c.path;
  }
}

}  // namespace
