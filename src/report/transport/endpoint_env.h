#pragma once
#include <string>

namespace dovaze {

// The process environment's ZH_DEV_COLLECT_HOST (UTF-8), empty when unset.
// Read only by development builds: an acceptance case aims the installer at
// a host name that way.
std::string CollectHostFromEnvironment();

}  // namespace dovaze
