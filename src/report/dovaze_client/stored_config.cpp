/*
 * Keeps one configuration object, built on the first call and shared afterwards.
 */
#include "report/dovaze_client/stored_config.h"

namespace dovaze {

DovazeConfig& StoredConfig() {
  static DovazeConfig config;
  return config;
}

}  // namespace dovaze
