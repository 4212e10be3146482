#include "process/instance_win.h"

namespace zh {

OpenForAll::OpenForAll() {
  // No access list at all, on purpose: the client and later installer steps
  // open these objects with full access (WaitForMultipleHandles asks for
  // 0x1F0001, which includes changing the access list); any explicit, narrower
  // list would refuse them.
  ok_ = InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
        SetSecurityDescriptorDacl(&descriptor_, TRUE, nullptr, FALSE);
  attributes_.nLength = sizeof(attributes_);
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = TRUE;
}

}  // namespace zh
