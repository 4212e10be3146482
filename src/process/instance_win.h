#pragma once
#include <windows.h>

namespace zh {

// Held by the client while it runs.
inline constexpr wchar_t kRunningMutex1[] =
    L"Global\\ZARAZI_APP_RUNNING_MUTEX_1{32AA7676-C369-4485-A76C-969C5AF4391D}";
inline constexpr wchar_t kRunningMutex2[] =
    L"Global\\ZARAZI_APP_RUNNING_MUTEX_2{32AA7676-C369-4485-A76C-969C5AF4391D}";

// The event's query right: the SDK headers leave it out.
inline constexpr DWORD kEventQueryState = 0x0001;

// What every account may do with a shared object: wait on it, query it, set
// and reset it (events), read its access list. Never change that list, its
// owner, or delete it.
inline constexpr DWORD kEventUseRights =
    SYNCHRONIZE | READ_CONTROL | kEventQueryState | EVENT_MODIFY_STATE;
inline constexpr DWORD kMutexUseRights = SYNCHRONIZE | READ_CONTROL | MUTANT_QUERY_STATE;

// What a waiter asks for when it opens a shared object by name: a mutex is
// released again after a won wait; an event is only waited on.
inline constexpr DWORD kMutexWaitRights = SYNCHRONIZE | MUTEX_MODIFY_STATE;
inline constexpr DWORD kEventWaitRights = SYNCHRONIZE;

enum class SharedKind { kEvent, kMutex };

// Security attributes with an inheritable handle and an explicit access list:
// SYSTEM and the administrators keep every right, every other account gets
// the use rights of its kind above. A list that is absent altogether would
// also let every account rewrite it and take the object over.
class OpenForAll {
 public:
  explicit OpenForAll(SharedKind kind);
  OpenForAll(const OpenForAll&) = delete;
  OpenForAll& operator=(const OpenForAll&) = delete;
  bool Ready() const { return ok_; }
  SECURITY_ATTRIBUTES* get() { return &attributes_; }

 private:
  // Three entries, each at most as large as the largest identifier.
  static constexpr DWORD kAclBytes =
      sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + SECURITY_MAX_SID_SIZE);
  alignas(DWORD) BYTE acl_[kAclBytes]{};
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool ok_ = false;
};

// Create a named manual-reset event (not signalled) or mutex with the
// attributes above; an existing object of that name gives a new handle to it.
// Null on failure, with the system error left in GetLastError.
HANDLE CreateSharedEvent(const wchar_t* name);
HANDLE CreateSharedMutex(const wchar_t* name, bool owned);

}  // namespace zh
