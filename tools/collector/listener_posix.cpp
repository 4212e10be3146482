#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "listener.h"

namespace collector {

bool StartSockets() {
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}

Socket BindListener(const std::string& host, int port, bool listen, int& bound_port,
                    std::string& error) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(uint16_t(port));
  if (inet_pton(AF_INET, host.c_str(), &at.sin_addr) != 1) {
    error = "not an IPv4 address: " + host;
    return kNoSocket;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      (listen && ::listen(fd, 128) != 0)) {
    error = "cannot bind " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return kNoSocket;
  }
  socklen_t len = sizeof at;
  getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len);
  bound_port = ntohs(at.sin_port);
  return fd;
}

Socket Accept(Socket listener) {
  int fd = ::accept(int(listener), nullptr, nullptr);
  return fd < 0 ? kNoSocket : fd;
}

void SetReceiveTimeout(Socket s, int seconds) {
  timeval wait{seconds, 0};
  setsockopt(int(s), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
}

long Receive(Socket s, char* data, size_t size) { return ::recv(int(s), data, size, 0); }

long Send(Socket s, const char* data, size_t size) {
  return ::send(int(s), data, size, MSG_NOSIGNAL);
}

void Close(Socket s) { ::close(int(s)); }

void Reset(Socket s) {
  linger hard{1, 0};
  setsockopt(int(s), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(int(s));
}

void SetResetOnClose(Socket s, bool on) {
  linger hard{on ? 1 : 0, 0};
  setsockopt(int(s), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool RenameOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace collector
