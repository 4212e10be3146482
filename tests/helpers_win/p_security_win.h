#pragma once
// Looking at a kernel object's access list, and acting as another account
// against it. Header-only: the helper programs and the Windows test program
// share it.
#include <windows.h>
// sddl.h needs the types of windows.h first.
#include <sddl.h>

#include <cwchar>
#include <string>
#include <vector>

namespace p {

// The object's access list as text: "null" when the descriptor has a null
// list (every account may do everything), "absent" without one, else
// "<sid>:<mask>" per entry in order, allowed entries only ("!" marks others),
// joined by spaces. Empty when the descriptor cannot be read.
inline std::wstring AccessListText(HANDLE object) {
  DWORD needed = 0;
  GetKernelObjectSecurity(object, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  std::vector<BYTE> sd(needed ? needed : 1);
  if (!GetKernelObjectSecurity(object, DACL_SECURITY_INFORMATION, sd.data(), needed, &needed))
    return {};
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(sd.data(), &present, &dacl, &defaulted)) return {};
  if (!present) return L"absent";
  if (!dacl) return L"null";
  std::wstring out;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) return {};
    LPWSTR sid = nullptr;
    if (!ConvertSidToStringSidW(&ace->SidStart, &sid)) return {};
    wchar_t mask[16];
    swprintf(mask, 16, L":%08lx", static_cast<unsigned long>(ace->Mask));
    if (!out.empty()) out += L' ';
    if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) out += L'!';
    out += sid;
    out += mask;
    LocalFree(sid);
  }
  return out;
}

// Acting as some other account on this machine: not an administrator, not
// SYSTEM, not the user the tests run as (so not the objects' owner either),
// in no group but Everyone. Built from the test's own token with all else
// made deny-only, so no second account is needed in the prefix.
// Impersonation token of that account; null when the system refuses one.
inline HANDLE OtherAccountToken() {
  HANDLE own = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &own)) return nullptr;
  DWORD bytes = 0;
  GetTokenInformation(own, TokenGroups, nullptr, 0, &bytes);
  std::vector<BYTE> groupsBuf(bytes ? bytes : 1);
  alignas(TOKEN_USER) BYTE userBuf[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  HANDLE restricted = nullptr, impersonation = nullptr;
  if (GetTokenInformation(own, TokenGroups, groupsBuf.data(), bytes, &bytes) &&
      GetTokenInformation(own, TokenUser, userBuf, sizeof(userBuf), &bytes)) {
    BYTE world[SECURITY_MAX_SID_SIZE];
    DWORD worldSize = sizeof(world);
    CreateWellKnownSid(WinWorldSid, nullptr, world, &worldSize);
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(groupsBuf.data());
    std::vector<SID_AND_ATTRIBUTES> off{{reinterpret_cast<TOKEN_USER*>(userBuf)->User.Sid, 0}};
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
      const SID_AND_ATTRIBUTES& g = groups->Groups[i];
      // The integrity label is no membership and cannot be turned off.
      if (EqualSid(g.Sid, world) || (g.Attributes & SE_GROUP_INTEGRITY)) continue;
      off.push_back({g.Sid, 0});
    }
    if (CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, DWORD(off.size()), off.data(), 0, nullptr,
                              0, nullptr, &restricted))
      DuplicateToken(restricted, SecurityImpersonation, &impersonation);
  }
  if (restricted) CloseHandle(restricted);
  CloseHandle(own);
  return impersonation;
}

// The calling thread acts as that account while this lives.
class AsOtherAccount {
 public:
  AsOtherAccount() : token_(OtherAccountToken()) {
    acting_ = token_ && SetThreadToken(nullptr, token_);
  }
  ~AsOtherAccount() {
    if (acting_) RevertToSelf();
    if (token_) CloseHandle(token_);
  }
  AsOtherAccount(const AsOtherAccount&) = delete;
  AsOtherAccount& operator=(const AsOtherAccount&) = delete;
  bool Acting() const { return acting_; }

 private:
  HANDLE token_;
  bool acting_ = false;
};

}  // namespace p
