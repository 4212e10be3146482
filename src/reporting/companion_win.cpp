#include "reporting/companion_win.h"

#include <aclapi.h>

#include "installer/installer_log.h"
#include "process/launch_path.h"
#include "process/launch_win.h"
#include "process/processes_win.h"
#include "process/signer_win.h"

namespace zh {

namespace {

constexpr char kLogFunction[] = "SetDefaultDataFields";

// The folder the library is held in, held itself without delete sharing so
// that it cannot be renamed away while its rights are read.
win::Handle HoldFolder(const std::wstring& folder) {
  return win::Handle(CreateFileW(folder.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Whether the signed-in user can change the held library or the folder it is
// in; nullopt when that cannot be told.
std::optional<bool> ChangeableByUser(const HeldFile& library) {
  const std::wstring folder = FolderOfPath(library.path);
  if (folder.empty()) return std::nullopt;
  win::Handle heldFolder = HoldFolder(folder);
  if (!heldFolder) return std::nullopt;
  // Both held now: the library must still be in that very folder.
  if (PlainFinalPath(FinalNameOf(heldFolder.get())) != folder ||
      PlainFinalPath(FinalNameOf(library.handle.get())) != library.path)
    return std::nullopt;
  win::Handle identity = ShellUserIdentity();
  if (!identity) return std::nullopt;
  const std::optional<bool> folderOpen =
      GrantsAnyOnObject(identity.get(), heldFolder.get(), kFolderChangeRights);
  if (folderOpen != false) return folderOpen;
  return GrantsAnyOnObject(identity.get(), library.handle.get(), kFileChangeRights);
}

}  // namespace

win::Handle ShellUserIdentity() {
  return win::Handle(ShellImpersonationToken(SecurityIdentification));
}

std::optional<bool> GrantsAnyOf(HANDLE identity, PSECURITY_DESCRIPTOR descriptor, DWORD rights) {
  if (!identity || !descriptor) return std::nullopt;
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                             FILE_ALL_ACCESS};
  PRIVILEGE_SET privileges{};
  DWORD privilegesSize = sizeof(privileges);
  DWORD granted = 0;
  BOOL status = FALSE;
  // Everything the user would be granted, then any one of the rights: asking
  // for all of them at once would call a folder that grants only some safe.
  if (!AccessCheck(descriptor, identity, MAXIMUM_ALLOWED, &mapping, &privileges, &privilegesSize,
                   &granted, &status))
    return std::nullopt;
  return status && (granted & rights) != 0;
}

std::optional<bool> GrantsAnyOnObject(HANDLE identity, HANDLE object, DWORD rights) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(
          object, SE_FILE_OBJECT,
          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
          nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return std::nullopt;
  const std::optional<bool> out = GrantsAnyOf(identity, descriptor, rights);
  LocalFree(descriptor);
  return out;
}

bool SafeLibrarySearchOffered() {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  return kernel && GetProcAddress(kernel, "AddDllDirectory") != nullptr;
}

std::optional<std::string> LoadCompanionText(const std::wstring& path, CompanionUse use) {
  DWORD flags = 0;
  if (use == CompanionUse::kLoadBesideAndSystem)
    flags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
  else if (use == CompanionUse::kLoadSystemOnly)
    flags = LOAD_LIBRARY_SEARCH_SYSTEM32;
  else
    return std::nullopt;
  win::Module library(LoadLibraryExW(path.c_str(), nullptr, flags));
  if (!library) return std::nullopt;
  auto* slot = reinterpret_cast<const char* const*>(
      reinterpret_cast<void*>(GetProcAddress(library.get(), kCompanionExport)));
  if (!slot || !*slot) return std::nullopt;
  return std::string(*slot);
}

std::optional<std::string> ReadCompanionText(const std::wstring& path) {
  DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  // Held from the checks until it is loaded, and loaded by the held file's
  // own name, so what was checked is what loads.
  const HeldFile library = HoldFile(path);
  if (!library) {
    ZH_LOG_AS(log::kWarning, kLogFunction)
        << "companion library not loaded: it cannot be opened and held for reading: " << path
        << ", " << GetLastError();
    return std::nullopt;
  }
  CompanionFacts facts;
  facts.safeSearch = SafeLibrarySearchOffered();
  if (facts.safeSearch) facts.changeableByUser = ChangeableByUser(library);
  // The signature matters only where the rights do not settle it.
  if (facts.safeSearch && facts.changeableByUser != false)
    facts.signedByPublisher = SignedByPublisher(library.path, library.handle.get());
  const CompanionUse use = DecideCompanionUse(facts);
  if (const char* reason = CompanionSkipReason(use)) {
    ZH_LOG_AS(log::kWarning, kLogFunction)
        << "companion library not loaded, sdk_id left empty: " << reason << ": " << library.path;
    return std::nullopt;
  }
  return LoadCompanionText(library.path, use);
}

}  // namespace zh
