#pragma once
#include "report/records/records.h"

namespace dovaze {

// The one process-wide configuration: written by InitSDK, read by every part
// of the report client.
DovazeConfig& StoredConfig();

}  // namespace dovaze
