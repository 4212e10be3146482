#pragma once
// The service's side of the sockets: a listening socket and the connections it
// accepts, BSD sockets on Linux and WinSock 2 on Windows (the same program
// ships as zh_collector.exe). Handles are plain integers; -1 is none.
#include <cstddef>
#include <cstdint>
#include <string>

namespace collector {

using Socket = intptr_t;
constexpr Socket kNoSocket = -1;

// Once per process, before any other call: starts the sockets library, and
// keeps a client that went away from ending the process.
bool StartSockets();

// A TCP socket bound to host:port (IPv4 dotted address), listening unless
// `listen` is false; sets the port in use. On failure returns kNoSocket and
// says why in `error`.
Socket BindListener(const std::string& host, int port, bool listen, int& bound_port,
                    std::string& error);
Socket Accept(Socket listener);

void SetReceiveTimeout(Socket s, int seconds);
// Bytes received; 0 when the peer has shut its side, less on failure.
long Receive(Socket s, char* data, size_t size);
// Bytes sent, or 0 or less on failure.
long Send(Socket s, const char* data, size_t size);
void Close(Socket s);
// Closes with a reset rather than an orderly shutdown.
void Reset(Socket s);
// While on, the connection ends with a reset however it is closed, by the
// process ending too (a killed process's connections then read as failed
// uploads, never as an empty answer, which the client takes as delivered).
void SetResetOnClose(Socket s, bool on);

bool FileExists(const std::string& path);
// Renames `from` to `to`, replacing a file already there in one step (the
// port file is never seen half written).
bool RenameOver(const std::string& from, const std::string& to);

}  // namespace collector
