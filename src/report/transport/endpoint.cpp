#include "report/transport/endpoint.h"

#include <atomic>

#include "build_settings.h"

namespace dovaze {

namespace {
std::atomic<int> g_port_override{0};
}

CollectEndpoint CurrentEndpoint() {
  int port = g_port_override;
  return {zh::settings::kCollectHost, port ? port : int(zh::settings::kCollectPort)};
}

void SetCollectPortForTesting(int port) { g_port_override = port; }

}  // namespace dovaze
