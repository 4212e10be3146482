#pragma once
#include <string>

namespace dovaze {

struct CollectEndpoint {
  std::string host;
  int port;
};

// The collection service: the build's host and port unless a test aimed the
// transport elsewhere.
CollectEndpoint CurrentEndpoint();

// The one test seam: a port other than the build's (0 restores it).
void SetCollectPortForTesting(int port);

}  // namespace dovaze
