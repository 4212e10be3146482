#include "process/instance_win.h"

namespace zh {
namespace {

bool AddWellKnown(PACL acl, WELL_KNOWN_SID_TYPE type, DWORD rights) {
  alignas(DWORD) BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(sid);
  return CreateWellKnownSid(type, nullptr, sid, &size) &&
         AddAccessAllowedAce(acl, ACL_REVISION, rights, sid);
}

}  // namespace

OpenForAll::OpenForAll(SharedKind kind) {
  const bool event = kind == SharedKind::kEvent;
  const DWORD all = event ? EVENT_ALL_ACCESS : MUTEX_ALL_ACCESS;
  const DWORD use = event ? kEventUseRights : kMutexUseRights;
  auto* acl = reinterpret_cast<PACL>(acl_);
  ok_ =
      InitializeAcl(acl, sizeof(acl_), ACL_REVISION) && AddWellKnown(acl, WinLocalSystemSid, all) &&
      AddWellKnown(acl, WinBuiltinAdministratorsSid, all) && AddWellKnown(acl, WinWorldSid, use) &&
      InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
      SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE);
  attributes_.nLength = sizeof(attributes_);
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = TRUE;
}

// Opening an existing name asks for every right. An installer step that is
// not elevated meets the list above and is refused that; it then takes what
// every account may have, which is all the object is shared for.
HANDLE CreateSharedEvent(const wchar_t* name) {
  OpenForAll security(SharedKind::kEvent);
  if (!security.Ready()) return nullptr;
  HANDLE event = CreateEventW(security.get(), TRUE, FALSE, name);
  if (!event && GetLastError() == ERROR_ACCESS_DENIED)
    event = CreateEventExW(security.get(), name, CREATE_EVENT_MANUAL_RESET, kEventUseRights);
  return event;
}

HANDLE CreateSharedMutex(const wchar_t* name, bool owned) {
  OpenForAll security(SharedKind::kMutex);
  if (!security.Ready()) return nullptr;
  HANDLE mutex = CreateMutexW(security.get(), owned, name);
  if (!mutex && GetLastError() == ERROR_ACCESS_DENIED)
    mutex = CreateMutexExW(security.get(), name, owned ? CREATE_MUTEX_INITIAL_OWNER : 0,
                           kMutexUseRights);
  return mutex;
}

}  // namespace zh
