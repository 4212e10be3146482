/*
 * Turns getenv's null for an unset variable into an empty string.
 */
#include <cstdlib>

#include "report/transport/endpoint_env.h"

namespace dovaze {

std::string CollectHostFromEnvironment() {
  const char* value = std::getenv("ZH_DEV_COLLECT_HOST");
  return value ? value : "";
}

}  // namespace dovaze
