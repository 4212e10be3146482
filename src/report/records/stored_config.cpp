/*
 * Builds the configuration on first use, whichever file's code asks first.
 */
#include "report/records/stored_config.h"

namespace dovaze {

DovazeConfig& StoredConfig() {
  static DovazeConfig config;
  return config;
}

}  // namespace dovaze
