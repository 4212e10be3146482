/*
 * Implements the same socket interface on WinSock, where errors come from WSAGetLastError rather
 * than errno. The calls need a successful library start-up in the process, which
 * SocketLibraryScope provides and later gives back. Connecting is bounded by select, sending and
 * receiving by the socket's time-outs.
 */
#include <winsock2.h>

#include "report/upload/socket.h"

namespace dovaze {

namespace {
// The shared header stores the handle as intptr_t, so it need not include the WinSock headers;
// this converts it back for each call.
SOCKET Raw(intptr_t h) { return SOCKET(h); }
}  // namespace

SocketLibraryScope::SocketLibraryScope() {
  WSADATA data{};
  ok_ = WSAStartup(MAKEWORD(2, 1), &data) == 0;
  if (!ok_) (void)WSAGetLastError();
}

SocketLibraryScope::~SocketLibraryScope() {
  // WinSock counts start-ups, so only a successful one is matched by a clean-up.
  if (ok_) WSACleanup();
}

uint32_t ResolveIPv4(const std::string& host) {
  hostent* found = gethostbyname(host.c_str());
  if (!found || found->h_addrtype != AF_INET || !found->h_addr_list || !found->h_addr_list[0])
    return 0;
  uint32_t address = 0;
  // The hostent belongs to WinSock and may be overwritten by this thread's next call, so the
  // address is copied and nothing is freed.
  memcpy(&address, found->h_addr_list[0], sizeof address);
  return address;
}

int LastSocketError() { return WSAGetLastError(); }
int TimedOutSocketError() { return WSAETIMEDOUT; }

TcpSocket::TcpSocket() : handle_(intptr_t(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP))) {}
TcpSocket::~TcpSocket() { Close(); }

// SOCKET is unsigned, so validity is tested against INVALID_SOCKET and not by sign.
bool TcpSocket::valid() const { return Raw(handle_) != INVALID_SOCKET; }

void TcpSocket::Close() {
  if (valid()) closesocket(Raw(handle_));
  handle_ = intptr_t(INVALID_SOCKET);
}

bool TcpSocket::SetBuffers(int bytes) {
  auto* v = reinterpret_cast<const char*>(&bytes);
  return setsockopt(Raw(handle_), SOL_SOCKET, SO_RCVBUF, v, sizeof bytes) == 0 &&
         setsockopt(Raw(handle_), SOL_SOCKET, SO_SNDBUF, v, sizeof bytes) == 0;
}

bool TcpSocket::SetReceiveTimeout(int ms) {
  // WinSock takes the time-out as a DWORD of milliseconds, not a timeval; 0 would wait without
  // limit.
  DWORD value = DWORD(ms);
  return setsockopt(Raw(handle_), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value),
                    sizeof value) == 0;
}

bool TcpSocket::SetSendTimeout(int ms) {
  DWORD value = DWORD(ms);
  return setsockopt(Raw(handle_), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&value),
                    sizeof value) == 0;
}

bool TcpSocket::SetNonBlocking(bool on) {
  u_long mode = on ? 1 : 0;
  return ioctlsocket(Raw(handle_), FIONBIO, &mode) == 0;
}

bool TcpSocket::StartConnect(uint32_t address, uint16_t port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = address;
  int rc = ::connect(Raw(handle_), reinterpret_cast<sockaddr*>(&to), sizeof to);
  // WSAEWOULDBLOCK plays the part of EINPROGRESS here: the connection is still being made.
  return rc == 0 || WSAGetLastError() == WSAEWOULDBLOCK;
}

bool TcpSocket::WaitConnected(int ms) {
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(Raw(handle_), &writable);
  // WinSock reports a failed connect in the except set, so watching it ends the wait at once
  // instead of after the full time.
  FD_SET(Raw(handle_), &failed);
  timeval wait{ms / 1000, (ms % 1000) * 1000};
  // The first argument is ignored by WinSock. Zero means the time ran out, a negative result an
  // error.
  if (select(0, nullptr, &writable, &failed, &wait) <= 0) return false;
  // If only the except set fired, the socket is not writable and the connect has failed.
  return FD_ISSET(Raw(handle_), &writable);
}

int TcpSocket::Send(const char* data, size_t size) {
  return ::send(Raw(handle_), data, int(size), 0);
}

bool TcpSocket::ShutdownSend() { return ::shutdown(Raw(handle_), SD_SEND) == 0; }

int TcpSocket::Receive(char* data, size_t size) { return ::recv(Raw(handle_), data, int(size), 0); }

}  // namespace dovaze
