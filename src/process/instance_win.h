#pragma once
#include <windows.h>

namespace zh {

// Held by the client while it runs.
inline constexpr wchar_t kRunningMutex1[] =
    L"Global\\ZARAZI_APP_RUNNING_MUTEX_1{32AA7676-C369-4485-A76C-969C5AF4391D}";
inline constexpr wchar_t kRunningMutex2[] =
    L"Global\\ZARAZI_APP_RUNNING_MUTEX_2{32AA7676-C369-4485-A76C-969C5AF4391D}";

// Security attributes that let every account open the object, with an
// inheritable handle.
class OpenForAll {
 public:
  OpenForAll();
  OpenForAll(const OpenForAll&) = delete;
  OpenForAll& operator=(const OpenForAll&) = delete;
  bool Ready() const { return ok_; }
  SECURITY_ATTRIBUTES* get() { return &attributes_; }

 private:
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool ok_ = false;
};

}  // namespace zh
