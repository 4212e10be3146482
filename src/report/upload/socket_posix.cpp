/*
 * Implements the socket interface on BSD calls, with the descriptor held in handle_ and -1 meaning
 * none. A connection is started in non-blocking mode and then awaited with poll, which bounds the
 * connect time; sends and receives are bounded by the socket's own time-outs. Failures come back
 * as return values, with the reason left in errno.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "report/upload/socket.h"

namespace dovaze {

SocketLibraryScope::SocketLibraryScope() : ok_(true) {}
SocketLibraryScope::~SocketLibraryScope() = default;

uint32_t ResolveIPv4(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return 0;
  // The first entry is used; its address is copied out before the list that owns it is freed.
  uint32_t address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return address;
}

int LastSocketError() { return errno; }
// A receive that runs past SO_RCVTIMEO fails with EAGAIN.
int TimedOutSocketError() { return EAGAIN; }

TcpSocket::TcpSocket() : handle_(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {}
TcpSocket::~TcpSocket() { Close(); }

bool TcpSocket::valid() const { return handle_ >= 0; }

void TcpSocket::Close() {
  if (handle_ >= 0) ::close(int(handle_));
  // Makes a second Close harmless, as when the destructor follows an explicit one.
  handle_ = -1;
}

bool TcpSocket::SetBuffers(int bytes) {
  return setsockopt(int(handle_), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0 &&
         setsockopt(int(handle_), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0;
}

bool TcpSocket::SetReceiveTimeout(int ms) {
  // Splits into seconds and microseconds: 3500 ms becomes 3 s and 500000 us. Zero would mean no
  // time-out at all, so callers must pass a positive value.
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  return setsockopt(int(handle_), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

bool TcpSocket::SetSendTimeout(int ms) {
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  return setsockopt(int(handle_), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

bool TcpSocket::SetNonBlocking(bool on) {
  int flags = fcntl(int(handle_), F_GETFL, 0);
  if (flags < 0) return false;
  // Changes one bit and keeps the descriptor's other status flags.
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return fcntl(int(handle_), F_SETFL, flags) == 0;
}

bool TcpSocket::StartConnect(uint32_t address, uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = address;
  int rc = ::connect(int(handle_), reinterpret_cast<sockaddr*>(&to), sizeof to);
  // EINPROGRESS is the normal result in non-blocking mode: the handshake goes on and WaitConnected
  // learns how it ended.
  return rc == 0 || errno == EINPROGRESS;
}

bool TcpSocket::WaitConnected(int ms) {
  // poll rather than select: no limit on descriptor numbers. A failed connect
  // reports writable here too, so the pending error decides.
  pollfd p{int(handle_), POLLOUT, 0};
  if (::poll(&p, 1, ms) != 1 || !(p.revents & POLLOUT)) return false;
  int error = 0;
  socklen_t len = sizeof error;
  return getsockopt(int(handle_), SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}

int TcpSocket::Send(const char* data, size_t size) {
  // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
  // ends the process by default. Fewer bytes than asked may be sent, so the caller loops.
  return int(::send(int(handle_), data, size, MSG_NOSIGNAL));
}

// Closes the sending half only: the peer sees the end of the request while its answer can still be
// read.
bool TcpSocket::ShutdownSend() { return ::shutdown(int(handle_), SHUT_WR) == 0; }

int TcpSocket::Receive(char* data, size_t size) { return int(::recv(int(handle_), data, size, 0)); }

}  // namespace dovaze
