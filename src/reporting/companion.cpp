/*
 * Builds the companion library's path and decides from known facts whether and how it may be
 * loaded. Nothing here touches the disk or loads anything: the caller gathers CompanionFacts and
 * acts on the answer.
 */
#include "reporting/companion.h"

namespace zh {

std::wstring CompanionPath(std::wstring_view versionDir) {
  if (versionDir.empty()) return {};
  std::wstring path(versionDir);
  if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
  path += kCompanionFile;
  // The 1 is the terminator, so at most 259 characters fit.
  if (path.size() + 1 > kMaxPathUnits) return {};
  return path;
}

CompanionUse DecideCompanionUse(const CompanionFacts& facts) {
  if (!facts.safeSearch) return CompanionUse::kSkipNoSafeSearch;
  // An empty optional is not equal to false, so unknown rights go on to the signature test.
  if (facts.changeableByUser == false) return CompanionUse::kLoadBesideAndSystem;
  if (facts.signedByPublisher) return CompanionUse::kLoadSystemOnly;
  // False was handled above, so having a value here means true.
  return facts.changeableByUser ? CompanionUse::kSkipChangeable : CompanionUse::kSkipUnknownRights;
}

const char* CompanionSkipReason(CompanionUse use) {
  switch (use) {
    case CompanionUse::kLoadBesideAndSystem:
    case CompanionUse::kLoadSystemOnly:
      return nullptr;
    case CompanionUse::kSkipNoSafeSearch:
      return "this system cannot keep the library's dependencies to its own folder and the "
             "system folder";
    case CompanionUse::kSkipChangeable:
      return "the signed-in user can change the library or its folder, and it does not carry "
             "the publisher's signature";
    case CompanionUse::kSkipUnknownRights:
      return "whether the signed-in user can change the library or its folder cannot be told, "
             "and it does not carry the publisher's signature";
  }
  // Reached only by a value outside the enum.
  return "unknown reason";
}

}  // namespace zh
