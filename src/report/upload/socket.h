#pragma once
// The sockets the uploader needs, behind one interface: WinSock 2 in the DLL,
// BSD sockets natively.
#include <cstddef>
#include <cstdint>
#include <string>

namespace dovaze {

// Starts the sockets library for the calling thread for its lifetime.
class SocketLibraryScope {
 public:
  SocketLibraryScope();
  ~SocketLibraryScope();
  SocketLibraryScope(const SocketLibraryScope&) = delete;
  SocketLibraryScope& operator=(const SocketLibraryScope&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// First IPv4 address of a host name or dotted address, in network byte
// order; 0 (0.0.0.0) when it does not resolve.
uint32_t ResolveIPv4(const std::string& host);

int LastSocketError();
// The error a receive that timed out reports.
int TimedOutSocketError();

// An owned IPv4 TCP stream socket; closed when it goes.
class TcpSocket {
 public:
  TcpSocket();
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  bool valid() const;
  void Close();
  bool SetBuffers(int bytes);
  bool SetReceiveTimeout(int ms);
  bool SetSendTimeout(int ms);
  bool SetNonBlocking(bool on);
  // Starts a connection; true unless it failed outright.
  bool StartConnect(uint32_t address, uint16_t port);
  // True when the connection is established within the wait.
  bool WaitConnected(int ms);
  // Bytes sent, or 0 or less on failure.
  int Send(const char* data, size_t size);
  bool ShutdownSend();
  // Bytes received, 0 when the peer closed, negative on error or time-out.
  int Receive(char* data, size_t size);

 private:
  intptr_t handle_;
};

}  // namespace dovaze
