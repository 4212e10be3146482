/*
 * Shares one name lookup among uploads that ask for the same host. Begin starts a detached thread
 * that fills in a shared record, and callers wait on that record, each under its own bound. The
 * global lock guards which record is current, while each record's mutex guards its answer.
 */
#include "report/upload/host_lookup.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "report/upload/lookup_thread.h"
#include "report/upload/socket.h"

namespace dovaze {

namespace {

// Shared with the lookup thread, which may outlive every waiter.
struct Lookup {
  std::string host;
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  uint32_t address = 0;
};

std::mutex g_lock;
std::shared_ptr<Lookup> g_current;
std::atomic<unsigned> g_started{0};

std::shared_ptr<Lookup> Begin(const std::string& host) {
  auto lookup = std::make_shared<Lookup>();
  lookup->host = host;
  ++g_started;
  // The captured shared_ptr keeps the record alive when g_current has moved on and its waiters
  // have given up.
  bool started = StartDetachedThread([lookup] {
    SocketLibraryScope sockets;
    uint32_t address = sockets.ok() ? ResolveIPv4(lookup->host) : 0;
    {
      std::lock_guard lock(lookup->mutex);
      lookup->address = address;
      lookup->done = true;
    }
    lookup->answered.notify_all();
  });
  // No thread: the run goes on without the service, as when it is down.
  if (!started) lookup->done = true;
  return lookup;
}

}  // namespace

bool ParseDottedIPv4(const std::string& text, uint32_t& address) {
  uint32_t parts[4] = {};
  size_t part = 0, digits = 0;
  for (char c : text) {
    if (c == '.') {
      if (digits == 0 || ++part == 4) return false;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      parts[part] = parts[part] * 10 + uint32_t(c - '0');
      // Checked after each digit, so a part reaches at most 2559 before it is refused and cannot
      // overflow.
      if (++digits > 3 || parts[part] > 255) return false;
    } else {
      return false;
    }
  }
  if (part != 3 || digits == 0) return false;
  const uint8_t bytes[4] = {uint8_t(parts[0]), uint8_t(parts[1]), uint8_t(parts[2]),
                            uint8_t(parts[3])};
  std::memcpy(&address, bytes, sizeof address);
  return true;
}

uint32_t LookUpHost(const std::string& host, int wait_ms) {
  uint32_t literal = 0;
  if (ParseDottedIPv4(host, literal)) return literal;
  std::shared_ptr<Lookup> lookup;
  {
    std::lock_guard lock(g_lock);
    if (!g_current || g_current->host != host) g_current = Begin(host);
    // With its own reference the caller can wait after g_lock is released, so a slow lookup does
    // not block ForgetHostLookup or callers for other hosts.
    lookup = g_current;
  }
  std::unique_lock lock(lookup->mutex);
  lookup->answered.wait_for(lock, std::chrono::milliseconds(wait_ms > 0 ? wait_ms : 0),
                            [&] { return lookup->done; });
  return lookup->done ? lookup->address : 0;
}

void ForgetHostLookup() {
  std::lock_guard lock(g_lock);
  if (!g_current) return;
  bool done;
  {
    std::lock_guard answer(g_current->mutex);
    // Copied out so that the record's mutex is unlocked before the reset, which may destroy it.
    done = g_current->done;
  }
  if (done) g_current.reset();
}

unsigned HostLookupsStarted() { return g_started; }

}  // namespace dovaze
