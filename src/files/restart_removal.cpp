#include "files/restart_removal.h"

#include <algorithm>

namespace zh {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Generic rights as the file system maps them.
uint32_t MapGeneric(uint32_t mask) {
  constexpr uint32_t kGenericRead = 0x80000000, kGenericWrite = 0x40000000;
  constexpr uint32_t kGenericExecute = 0x20000000, kGenericAll = 0x10000000;
  uint32_t out = mask & 0x0FFFFFFF;
  if (mask & kGenericRead) out |= 0x120089;
  if (mask & kGenericWrite) out |= 0x120116;
  if (mask & kGenericExecute) out |= 0x1200A0;
  if (mask & kGenericAll) out |= access::kFileAll;
  return out;
}

constexpr wchar_t kOwnerRights[] = L"S-1-3-4";

}  // namespace

std::optional<PathSteps> SplitAtRoot(std::wstring_view path) {
  PathSteps steps;
  size_t rootEnd = 0;  // index just past the root's separator
  if (path.size() >= 3 && path[1] == L':' && IsSeparator(path[2])) {
    rootEnd = 3;
  } else if (path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\server\share\ : the root ends after the share's name.
    const size_t server = path.find_first_of(L"\\/", 2);
    if (server == std::wstring_view::npos || server == 2) return std::nullopt;
    const size_t share = path.find_first_of(L"\\/", server + 1);
    if (share == server + 1) return std::nullopt;
    if (share == std::wstring_view::npos) return std::nullopt;
    rootEnd = share + 1;
  } else {
    return std::nullopt;
  }
  steps.root = std::wstring(path.substr(0, rootEnd));
  for (size_t i = rootEnd; i < path.size();) {
    const size_t next = std::min(path.find_first_of(L"\\/", i), path.size());
    if (next > i) steps.below.emplace_back(path.substr(0, next));
    i = next + 1;
  }
  if (steps.below.empty()) return std::nullopt;
  return steps;
}

bool OthersCanRepoint(const std::vector<uint32_t>& rights) {
  constexpr uint32_t kSecurity = access::kWriteDac | access::kWriteOwner;
  for (size_t i = 1; i < rights.size(); ++i) {
    if (rights[i] & (access::kDelete | kSecurity)) return true;
    if (rights[i - 1] & (access::kDeleteChild | kSecurity)) return true;
  }
  return false;
}

uint32_t RightsOf(const SecurityFacts& facts, const std::vector<std::wstring>& sids) {
  if (!facts.hasDacl) return access::kFileAll;
  auto counts = [&](const std::wstring& sid) {
    return std::find(sids.begin(), sids.end(), sid) != sids.end();
  };
  const bool owner = !facts.owner.empty() && counts(facts.owner);
  bool ownerRightsNamed = false;
  uint32_t granted = 0, denied = 0;
  for (const AceFacts& ace : facts.dacl) {
    if (ace.inheritOnly) continue;
    const bool ownerRights = ace.sid == kOwnerRights;
    ownerRightsNamed |= ownerRights;
    if (!(ownerRights ? owner : counts(ace.sid))) continue;
    const uint32_t mask = MapGeneric(ace.mask);
    if (ace.allow) {
      granted |= mask & ~denied;
    } else {
      denied |= mask & ~granted;
    }
  }
  if (owner && !ownerRightsNamed) granted |= (access::kReadControl | access::kWriteDac) & ~denied;
  return granted;
}

const std::vector<std::wstring>& OrdinaryGroups() {
  static const std::vector<std::wstring> groups{L"S-1-1-0", L"S-1-5-11", L"S-1-5-32-545"};
  return groups;
}

std::wstring PendingFolderName(uint64_t random) {
  wchar_t hex[17];
  for (int i = 15; i >= 0; --i, random >>= 4) hex[i] = L"0123456789abcdef"[random & 0xF];
  hex[16] = L'\0';
  return std::wstring(L"ZaraziPending.") + hex;
}

std::wstring PendingMemberName(uint32_t index, std::wstring_view name) {
  std::wstring out = std::to_wstring(index);
  if (out.size() + 1 + name.size() <= 255) {
    out += L'.';
    out += name;
  }
  return out;
}

std::wstring PlainFinalPath(std::wstring_view finalPath) {
  constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\", kLocal = L"\\\\?\\";
  if (finalPath.substr(0, kUnc.size()) == kUnc)
    return L"\\\\" + std::wstring(finalPath.substr(kUnc.size()));
  if (finalPath.substr(0, kLocal.size()) == kLocal)
    return std::wstring(finalPath.substr(kLocal.size()));
  return std::wstring(finalPath);
}

}  // namespace zh
