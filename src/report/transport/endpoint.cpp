/*
 * Joins a host fixed at the first call with a port read afresh on each call.
 */
#include "report/transport/endpoint.h"

#include <atomic>

#include "build_settings.h"
#include "report/transport/endpoint_env.h"

namespace dovaze {

namespace {
std::atomic<int> g_port_override{0};
}

CollectEndpoint CurrentEndpoint() {
  int port = g_port_override;
  // Initialised once, even with concurrent first callers; later changes to the environment go
  // unnoticed.
  static const std::string host = [] {
    std::string given = zh::settings::kDevBuild ? CollectHostFromEnvironment() : std::string();
    return given.empty() ? std::string(zh::settings::kCollectHost) : given;
  }();
  return {host, port ? port : int(zh::settings::kCollectPort)};
}

void SetCollectPortForTesting(int port) { g_port_override = port; }

}  // namespace dovaze
