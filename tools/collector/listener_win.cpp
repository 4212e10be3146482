#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include "listener.h"

namespace collector {

namespace {

SOCKET Raw(Socket s) { return static_cast<SOCKET>(s); }

std::wstring Wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), int(utf8.size()), nullptr, 0);
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), int(utf8.size()), out.data(), n);
  return out;
}

}  // namespace

bool StartSockets() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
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
  // Exclusive, so that a second service on the same port fails here rather
  // than sharing it (Windows' SO_REUSEADDR would let it take the port over).
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  BOOL on = TRUE;
  if (s != INVALID_SOCKET)
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      (listen && ::listen(s, 128) != 0)) {
    error = "cannot bind " + host + ":" + std::to_string(port) + ": WinSock error " +
            std::to_string(WSAGetLastError());
    if (s != INVALID_SOCKET) closesocket(s);
    return kNoSocket;
  }
  int len = sizeof at;
  getsockname(s, reinterpret_cast<sockaddr*>(&at), &len);
  bound_port = ntohs(at.sin_port);
  return static_cast<Socket>(s);
}

Socket Accept(Socket listener) {
  SOCKET s = ::accept(Raw(listener), nullptr, nullptr);
  return s == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(s);
}

void SetReceiveTimeout(Socket s, int seconds) {
  DWORD ms = DWORD(seconds) * 1000;
  setsockopt(Raw(s), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}

long Receive(Socket s, char* data, size_t size) { return ::recv(Raw(s), data, int(size), 0); }

long Send(Socket s, const char* data, size_t size) { return ::send(Raw(s), data, int(size), 0); }

void Close(Socket s) { closesocket(Raw(s)); }

void Reset(Socket s) {
  linger hard{1, 0};
  setsockopt(Raw(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
  closesocket(Raw(s));
}

void SetResetOnClose(Socket s, bool on) {
  linger hard{u_short(on ? 1 : 0), 0};
  setsockopt(Raw(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
}

bool FileExists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RenameOver(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace collector
