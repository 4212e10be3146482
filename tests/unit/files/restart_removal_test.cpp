/*
 * Covers the reasoning about who could make a path lead somewhere else. RootLength and NextStepEnd
 * cut the path into steps, TrusteeOfSid sorts accounts, and OrdinaryRights folds an access list
 * into the rights that ordinary groups hold. StepRepointable weighs the rights on a parent against
 * those on the step itself. FinalPathNames compares a resolved path with the one asked for.
 */
#include "files/restart_removal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zh::AceFacts;
using zh::Trustee;
namespace access = zh::access;

// The components a walk with RootLength and NextStepEnd visits.
std::vector<std::wstring> Steps(std::wstring_view path) {
  std::vector<std::wstring> out;
  // For C:\a\b\f.dll the root ends at 3 and the next steps at 4, 6 and 12, the full length. A root
  // length of 0 marks a refused path and gives no steps.
  size_t end = zh::RootLength(path);
  if (end == 0) return out;
  out.emplace_back(path.substr(0, end));
  while (end < path.size() && (end = zh::NextStepEnd(path, end)) <= path.size()) {
    out.emplace_back(path.substr(0, end));
    if (end == path.size()) break;
  }
  return out;
}

TEST(RestartRemoval, PathSteps) {
  // A share root counts only with its closing separator, so \\srv\share is refused. Doubled
  // separators stay in the text, and c:/a//b is still one step below c:/a.
  const struct {
    const wchar_t* path;
    std::vector<std::wstring> steps;  // the root first; none when refused
  } cases[] = {
      {L"C:\\a\\b\\f.dll", {L"C:\\", L"C:\\a", L"C:\\a\\b", L"C:\\a\\b\\f.dll"}},
      {L"c:/a//b", {L"c:/", L"c:/a", L"c:/a//b"}},
      {L"\\\\srv\\share\\app\\x",
       {L"\\\\srv\\share\\", L"\\\\srv\\share\\app", L"\\\\srv\\share\\app\\x"}},
      {L"C:\\", {L"C:\\"}},
      {L"\\\\srv\\share", {}},
      {L"\\\\srv\\share\\", {L"\\\\srv\\share\\"}},
      {L"\\\\\\share\\a", {}},
      {L"\\\\srv\\\\a", {}},
      {L"relative\\a", {}},
      {L"C:a", {}},
      {L"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Steps(c.path), c.steps) << c.path;
}

TEST(RestartRemoval, WhoCanRepointAStep) {
  constexpr uint32_t kRead = 0x1200A9;  // read and traverse: harmless
  constexpr uint32_t kAdd = 0x2 | 0x4;  // add files and folders
  // kDeleteChild counts on the parent and kDelete on the step, not the other way round. kWriteDac
  // and kWriteOwner count on both, since either lets its holder go on to grant the missing right.
  const struct {
    uint32_t parent, own;
    bool repointable;
  } cases[] = {
      {kRead, kRead, false},
      {kRead | kAdd, kRead | kAdd, false},  // may add beside it, not take it away
      {kRead, kRead | access::kDelete, true},
      {kRead | access::kDeleteChild, kRead, true},
      {kRead, kRead | access::kDeleteChild, false},  // only its own members
      {kRead | access::kDelete, kRead, false},       // the parent's own deletion is its step
      {kRead, kRead | access::kWriteDac, true},
      {kRead, kRead | access::kWriteOwner, true},
      {kRead | access::kWriteDac, kRead, true},
      {kRead | access::kWriteOwner, kRead, true},
      {access::kUnknown, kRead, true},  // unreadable: assumed the worst
      {kRead, access::kUnknown, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zh::StepRepointable(c.parent, c.own), c.repointable) << c.parent << " " << c.own;
}

TEST(RestartRemoval, RightsOfTheOrdinaryGroups) {
  auto allow = [](Trustee who, uint32_t mask, bool inheritOnly = false) {
    return AceFacts{true, inheritOnly, mask, who};
  };
  auto deny = [](Trustee who, uint32_t mask) { return AceFacts{false, false, mask, who}; };
  constexpr Trustee kOrdinary = Trustee::kOrdinary, kOther = Trustee::kOther;
  // For each right the first entry that names it decides, as in a Windows access check: after a
  // grant of kDelete, a later denial changes nothing. An ordinary owner also holds kReadControl
  // and kWriteDac implicitly, unless a kOwnerRights entry sets the owner's rights instead, as with
  // 0x1200A9, which lacks kWriteDac.
  const struct {
    const char* label;
    bool ownerOrdinary;
    std::vector<AceFacts> dacl;
    uint32_t rights;
  } cases[] = {
      {"administrators and system only", false, {allow(kOther, access::kFileAll)}, 0},
      {"users read",
       false,
       {allow(kOther, access::kFileAll), allow(kOrdinary, 0x1200A9)},
       0x1200A9},
      {"everyone full", false, {allow(kOrdinary, access::kFileAll)}, access::kFileAll},
      {"generic all is every file right", false, {allow(kOrdinary, 0x10000000)}, access::kFileAll},
      {"generic write", false, {allow(kOrdinary, 0x40000000)}, 0x120116},
      {"inherit-only entries give nothing here",
       false,
       {allow(kOrdinary, access::kFileAll, true)},
       0},
      {"a denial first holds",
       false,
       {deny(kOrdinary, access::kDelete), allow(kOrdinary, access::kFileAll)},
       access::kFileAll & ~access::kDelete},
      {"a grant first holds",
       false,
       {allow(kOrdinary, access::kDelete), deny(kOrdinary, access::kDelete)},
       access::kDelete},
      {"another account's denial does not matter",
       false,
       {deny(kOther, access::kFileAll), allow(kOrdinary, access::kDelete)},
       access::kDelete},
      {"empty list", false, {}, 0},
      {"owned by an ordinary group", true, {}, access::kReadControl | access::kWriteDac},
      {"owner rights named", true, {allow(Trustee::kOwnerRights, 0x1200A9)}, 0x1200A9},
      {"owner rights of another owner", false, {allow(Trustee::kOwnerRights, access::kFileAll)}, 0},
      {"the owner's implicit rights yield to a denial",
       true,
       {deny(kOrdinary, access::kWriteDac)},
       access::kReadControl},
  };
  for (const auto& c : cases) {
    // Order matters to Add, so the entries go in as the list has them, into a fresh object for
    // each row.
    zh::OrdinaryRights rights(c.ownerOrdinary);
    for (const AceFacts& ace : c.dacl) rights.Add(ace);
    EXPECT_EQ(rights.Result(), c.rights) << c.label;
  }
}

TEST(RestartRemoval, TrusteesBySidBytes) {
  // Byte 0 is the revision, byte 1 the number of sub-authorities, then come six big-endian
  // authority bytes and little-endian 32-bit sub-authorities: 0x21, 2, 0, 0 reads as 0x221 = 545.
  // The authority 0, 0, 0, 0, 1, 1 is 257, so matching its last byte alone would take it for 1.
  const struct {
    std::vector<uint8_t> sid;
    Trustee who;
  } cases[] = {
      {{1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, Trustee::kOrdinary},                  // S-1-1-0
      {{1, 1, 0, 0, 0, 0, 0, 5, 11, 0, 0, 0}, Trustee::kOrdinary},                 // S-1-5-11
      {{1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x21, 2, 0, 0}, Trustee::kOrdinary},  // S-1-5-32-545
      {{1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0}, Trustee::kOther},     // S-1-5-32-544
      {{1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0}, Trustee::kOther},                    // S-1-5-18
      {{1, 1, 0, 0, 0, 0, 0, 3, 4, 0, 0, 0}, Trustee::kOwnerRights},               // S-1-3-4
      {{1, 1, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0}, Trustee::kOther},                     // S-1-3-0
      {{1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}, Trustee::kOther},  // another authority
      {{2, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, Trustee::kOther},  // another revision
      {{1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xE9, 3, 0, 0},
       Trustee::kOther},  // a user
  };
  for (const auto& c : cases) EXPECT_EQ(zh::TrusteeOfSid(c.sid.data()), c.who) << int(c.sid[7]);
}

TEST(RestartRemoval, FinalPathNamesThePath) {
  const struct {
    const wchar_t* final;
    const wchar_t* path;
    bool same;
  } cases[] = {
      {L"\\\\?\\C:\\App\\x.dll", L"C:\\App\\x.dll", true},
      {L"\\\\?\\C:\\APP\\X.DLL", L"c:\\app\\x.dll", true},
      {L"\\\\?\\C:\\protected\\x.dll", L"C:\\App\\x.dll", false},  // through a link
      {L"\\\\?\\C:\\App\\x.dll", L"C:\\App\\x.dl", false},
      {L"\\\\?\\UNC\\srv\\share\\a", L"\\\\srv\\share\\a", true},
      {L"\\\\?\\UNC\\srv\\share\\a", L"C:\\srv\\share\\a", false},
      {L"C:\\App", L"C:\\App", true},
      {L"", L"C:\\App", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zh::FinalPathNames(c.final, c.path), c.same) << c.final << " " << c.path;
}

}  // namespace
