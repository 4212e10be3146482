#include "files/restart_removal.h"

#include <gtest/gtest.h>

namespace {

using zh::AceFacts;
using zh::SecurityFacts;
namespace access = zh::access;

TEST(RestartRemoval, SplitAtRoot) {
  const struct {
    const wchar_t* path;
    const wchar_t* root;  // nullptr: not split
    std::vector<std::wstring> below;
  } cases[] = {
      {L"C:\\a\\b\\f.dll", L"C:\\", {L"C:\\a", L"C:\\a\\b", L"C:\\a\\b\\f.dll"}},
      {L"c:/a//b/", L"c:/", {L"c:/a", L"c:/a//b"}},
      {L"\\\\srv\\share\\app\\x",
       L"\\\\srv\\share\\",
       {L"\\\\srv\\share\\app", L"\\\\srv\\share\\app\\x"}},
      {L"C:\\", nullptr, {}},
      {L"\\\\srv\\share", nullptr, {}},
      {L"\\\\srv\\share\\", nullptr, {}},
      {L"\\\\\\share\\a", nullptr, {}},
      {L"relative\\a", nullptr, {}},
      {L"C:a", nullptr, {}},
      {L"", nullptr, {}},
  };
  for (const auto& c : cases) {
    const auto steps = zh::SplitAtRoot(c.path);
    if (!c.root) {
      EXPECT_FALSE(steps) << c.path;
      continue;
    }
    ASSERT_TRUE(steps) << c.path;
    EXPECT_EQ(steps->root, c.root) << c.path;
    EXPECT_EQ(steps->below, c.below) << c.path;
  }
}

TEST(RestartRemoval, WhoCanRepoint) {
  constexpr uint32_t kRead = 0x1200A9;  // read and traverse: harmless
  constexpr uint32_t kAddFile = 0x2 | 0x4;
  const struct {
    std::vector<uint32_t> rights;  // root first
    bool repointable;
  } cases[] = {
      {{kRead, kRead, kRead}, false},
      {{kRead | kAddFile, kRead, kRead}, false},             // may add beside, not take away
      {{kRead, kRead, kRead | access::kDelete}, true},       // the object itself
      {{kRead, kRead | access::kDelete, kRead}, true},       // a folder on the way
      {{kRead, kRead | access::kDeleteChild, kRead}, true},  // the object's parent
      {{kRead | access::kDeleteChild, kRead, kRead}, true},  // the root holds the first
      {{kRead, kRead, kRead | access::kWriteDac}, true},
      {{kRead, kRead | access::kWriteOwner, kRead}, true},
      {{kRead | access::kWriteDac, kRead, kRead}, true},      // the root's security
      {{kRead | access::kDelete, kRead, kRead}, false},       // a root is never renamed
      {{kRead, kRead, kRead | access::kDeleteChild}, false},  // members of the object itself
      {{kRead, access::kUnknown, kRead}, true},               // unreadable: assumed the worst
      {{access::kFileAll}, false},                            // no component below the root
  };
  for (const auto& c : cases) {
    std::string label;
    for (uint32_t r : c.rights) label += std::to_string(r) + " ";
    EXPECT_EQ(zh::OthersCanRepoint(c.rights), c.repointable) << label;
  }
}

TEST(RestartRemoval, RightsOfAccounts) {
  const std::wstring everyone = L"S-1-1-0", users = L"S-1-5-32-545", user = L"S-1-5-21-1-2-3-1001";
  const std::wstring admins = L"S-1-5-32-544", system = L"S-1-5-18";
  auto allow = [](const std::wstring& sid, uint32_t mask, bool inheritOnly = false) {
    return AceFacts{true, inheritOnly, mask, sid};
  };
  auto deny = [](const std::wstring& sid, uint32_t mask) {
    return AceFacts{false, false, mask, sid};
  };
  const std::vector<std::wstring> others = zh::OrdinaryGroups();
  const struct {
    const char* label;
    SecurityFacts facts;
    uint32_t rights;
  } cases[] = {
      {"admins and system only",
       {true, {allow(system, access::kFileAll), allow(admins, access::kFileAll)}, admins},
       0},
      {"users read",
       {true, {allow(admins, access::kFileAll), allow(users, 0x1200A9)}, admins},
       0x1200A9},
      {"everyone full", {true, {allow(everyone, access::kFileAll)}, admins}, access::kFileAll},
      {"generic all maps to every file right",
       {true, {allow(users, 0x10000000)}, admins},
       access::kFileAll},
      {"generic write", {true, {allow(users, 0x40000000)}, admins}, 0x120116},
      {"inherit-only entries give nothing here",
       {true, {allow(users, access::kFileAll, true)}, admins},
       0},
      {"a denial first holds",
       {true, {deny(everyone, access::kDelete), allow(users, access::kFileAll)}, admins},
       access::kFileAll & ~access::kDelete},
      {"a grant first holds",
       {true, {allow(users, access::kDelete), deny(everyone, access::kDelete)}, admins},
       access::kDelete},
      {"another user's entry", {true, {allow(user, access::kFileAll)}, admins}, 0},
      {"null dacl", {false, {}, admins}, access::kFileAll},
      {"empty dacl", {true, {}, admins}, 0},
      {"owned by users", {true, {}, users}, access::kReadControl | access::kWriteDac},
      {"owner rights named", {true, {allow(L"S-1-3-4", 0x1200A9)}, users}, 0x1200A9},
      {"owner's implicit rights yield to a denial",
       {true, {deny(everyone, access::kWriteDac)}, everyone},
       access::kReadControl},
  };
  for (const auto& c : cases) EXPECT_EQ(zh::RightsOf(c.facts, others), c.rights) << c.label;
}

TEST(RestartRemoval, Names) {
  EXPECT_EQ(zh::PendingFolderName(0), L"ZaraziPending.0000000000000000");
  EXPECT_EQ(zh::PendingFolderName(0x0123456789ABCDEFull), L"ZaraziPending.0123456789abcdef");
  EXPECT_EQ(zh::PendingMemberName(1, L"app.dll"), L"1.app.dll");
  EXPECT_EQ(zh::PendingMemberName(12, std::wstring(253, L'x')), L"12");
  EXPECT_EQ(zh::PendingMemberName(1, std::wstring(253, L'x')).size(), 255u);
  EXPECT_EQ(zh::PlainFinalPath(L"\\\\?\\C:\\a\\b"), L"C:\\a\\b");
  EXPECT_EQ(zh::PlainFinalPath(L"\\\\?\\UNC\\srv\\share\\a"), L"\\\\srv\\share\\a");
  EXPECT_EQ(zh::PlainFinalPath(L"C:\\a"), L"C:\\a");
}

}  // namespace
