#pragma once
// The funnel page's HTTP side: GET only, a bounded head read within a bounded
// time, a few connections at once, bound only where it is told.
#include <atomic>
#include <string>

#include "funnel.h"
#include "listener.h"
#include "store.h"

namespace collector {

class PageServer {
 public:
  PageServer(EventStore& store, funnel::Settings defaults)
      : store_(store), defaults_(std::move(defaults)) {}
  // Binds host:port (port 0 picks one); false with a message on standard error.
  bool Open(const std::string& host, int port);
  // Serves until the process ends.
  void Serve();
  int port() const { return port_; }

  // The answer for one request head (status line, headers, body).
  std::string Answer(const std::string& head_bytes);

 private:
  void Handle(Socket connection);
  bool HostAllowed(const std::string& host) const;

  EventStore& store_;
  funnel::Settings defaults_;
  std::string host_;
  Socket listener_ = kNoSocket;
  int port_ = 0;
  std::atomic<int> open_{0};
};

}  // namespace collector
