#include "files/restart_removal.h"

#include "files/name_fold.h"

namespace zh {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

size_t NextSeparator(std::wstring_view path, size_t from) {
  while (from < path.size() && !IsSeparator(path[from])) ++from;
  return from;
}

// Generic rights as the file system maps them.
uint32_t MapGeneric(uint32_t mask) {
  uint32_t out = mask & 0x0FFFFFFF;
  if (mask & 0x80000000) out |= 0x120089;  // read
  if (mask & 0x40000000) out |= 0x120116;  // write
  if (mask & 0x20000000) out |= 0x1200A0;  // execute
  if (mask & 0x10000000) out |= access::kFileAll;
  return out;
}

bool Begins(std::wstring_view s, std::wstring_view prefix) {
  return s.size() >= prefix.size() && std::wstring_view(s.data(), prefix.size()) == prefix;
}

}  // namespace

size_t RootLength(std::wstring_view path) {
  if (path.size() >= 3 && path[1] == L':' && IsSeparator(path[2])) return 3;
  if (path.size() < 3 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return 0;
  // \\server\share\ : the root ends after the share's name.
  const size_t server = NextSeparator(path, 2);
  const size_t share = NextSeparator(path, server + 1);
  if (server == 2 || share == server + 1 || share >= path.size()) return 0;
  return share + 1;
}

size_t NextStepEnd(std::wstring_view path, size_t from) {
  while (from < path.size() && IsSeparator(path[from])) ++from;
  return NextSeparator(path, from);
}

bool StepRepointable(uint32_t parentRights, uint32_t ownRights) {
  constexpr uint32_t kSecurity = access::kWriteDac | access::kWriteOwner;
  return (ownRights & (access::kDelete | kSecurity)) ||
         (parentRights & (access::kDeleteChild | kSecurity));
}

Trustee TrusteeOfSid(const uint8_t* sid) {
  // Revision 1, a count of sub-authorities, a six-byte authority (big-endian;
  // only its last byte is ever set here), then the sub-authorities.
  if (sid[0] != 1 || (sid[2] | sid[3] | sid[4] | sid[5] | sid[6])) return Trustee::kOther;
  auto sub = [sid](int i) {
    const uint8_t* p = sid + 8 + 4 * i;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  };
  const uint32_t kind = uint32_t(sid[1]) << 8 | sid[7];  // count, authority
  if ((kind == 0x101 && sub(0) == 0) ||                  // Everyone
      (kind == 0x105 && sub(0) == 11) ||                 // Authenticated Users
      (kind == 0x205 && sub(0) == 32 && sub(1) == 545))  // Users
    return Trustee::kOrdinary;
  return kind == 0x103 && sub(0) == 4 ? Trustee::kOwnerRights : Trustee::kOther;
}

void OrdinaryRights::Add(const AceFacts& ace) {
  if (ace.inheritOnly) return;
  const bool ownerRights = ace.who == Trustee::kOwnerRights;
  ownerRightsNamed_ |= ownerRights;
  if (ownerRights ? !ownerOrdinary_ : ace.who != Trustee::kOrdinary) return;
  const uint32_t mask = MapGeneric(ace.mask);
  if (ace.allow) {
    granted_ |= mask & ~denied_;
  } else {
    denied_ |= mask & ~granted_;
  }
}

uint32_t OrdinaryRights::Result() const {
  if (ownerOrdinary_ && !ownerRightsNamed_)
    return granted_ | ((access::kReadControl | access::kWriteDac) & ~denied_);
  return granted_;
}

bool FinalPathNames(std::wstring_view finalPath, std::wstring_view path) {
  constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\", kLocal = L"\\\\?\\";
  if (Begins(finalPath, kUnc)) {
    // "\\?\UNC\srv\share" is "\\srv\share": compared past the two separators.
    if (!Begins(path, L"\\\\")) return false;
    finalPath.remove_prefix(kUnc.size());
    path.remove_prefix(2);
  } else if (Begins(finalPath, kLocal)) {
    finalPath.remove_prefix(kLocal.size());
  }
  return SameNameIgnoringCase(finalPath, path);
}

wchar_t* WriteNumber(wchar_t* out, uint64_t value, unsigned base, int width) {
  wchar_t digits[20];
  int n = 0;
  do {
    digits[n++] = L"0123456789abcdef"[value % base];
    value /= base;
  } while (value || n < width);
  while (n) *out++ = digits[--n];
  return out;
}

}  // namespace zh
