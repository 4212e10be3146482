/*
 * Answers browsers over HTTP/1.1, one request per connection. Open must succeed before Serve,
 * which accepts on the calling thread and gives each admitted connection a detached thread running
 * Handle. Handle gathers bytes until the head parses or time runs out, then sends what Answer
 * builds from them. Answer itself touches no socket, so it can be called with bytes alone. The
 * threads share the store, the defaults and the count of open connections.
 */
#include "page_server.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "funnel_query.h"
#include "funnel_report.h"
#include "http_request.h"
#include "page.h"

namespace collector {

namespace {

constexpr int kMostConnections = 16;
constexpr int kHeadSeconds = 5;  // the whole head must come within this

// A caller's extra must be whole header lines, each ending in CRLF, as in "Allow: GET\r\n",
// because the blank line that ends the head follows it directly. The policy admits scripts and
// styles only from this origin and not inline, so the page needs /page.js and /page.css as paths
// of their own.
std::string Response(int status, const char* reason, const char* type, const std::string& body,
                     const char* extra = "") {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                     "\r\nContent-Type: " + type +
                     "\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff"
                     "\r\nReferrer-Policy: no-referrer\r\nX-Frame-Options: DENY"
                     "\r\nContent-Security-Policy: default-src 'none'; script-src 'self'; "
                     "style-src 'self'; img-src 'self'; connect-src 'self'; form-action 'self'; "
                     "base-uri 'none'; frame-ancestors 'none'"
                     "\r\nConnection: close\r\n" +
                     extra + "\r\n";
  return head + body;
}

std::string Plain(int status, const char* reason, const std::string& text, const char* extra = "") {
  return Response(status, reason, "text/plain; charset=utf-8", text + "\n", extra);
}

// Send may take only part of the bytes, so each round goes on from the offset reached. On failure
// the rest is dropped without telling the caller, which closes the connection either way.
void SendAll(Socket fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    long n = Send(fd, bytes.data() + sent, bytes.size() - sent);
    if (n <= 0) return;
    sent += size_t(n);
  }
}

}  // namespace

bool PageServer::Open(const std::string& host, int port) {
  std::string error;
  listener_ = BindListener(host, port, true, port_, error);
  if (listener_ == kNoSocket) {
    std::fprintf(stderr, "zh_collector: page: %s\n", error.c_str());
    return false;
  }
  // Kept as the text given, since HostAllowed compares it with the request's Host character by
  // character.
  host_ = host;
  return true;
}

void PageServer::Serve() {
  for (;;) {
    Socket connection = Accept(listener_);
    if (connection == kNoSocket) continue;
    // fetch_add returns the count before adding: 15 admits the sixteenth connection, 16 turns away
    // the seventeenth, which must take its own count back.
    if (open_.fetch_add(1) >= kMostConnections) {
      --open_;
      Reset(connection);
      continue;
    }
    // The thread is never joined and uses this, so the server object must outlive every
    // connection.
    std::thread([this, connection] {
      Handle(connection);
      --open_;
    }).detach();
  }
}

// A page reached by a name that is not its address was fetched by some other
// site through a rebound name: refuse it.
bool PageServer::HostAllowed(const std::string& host) const {
  const std::string port = ":" + std::to_string(port_);
  if (host == host_ + port) return true;
  if (host_ == "127.0.0.1" && host == "localhost" + port) return true;
  return host_ == "0.0.0.0";
}

void PageServer::Handle(Socket connection) {
  SetReceiveTimeout(connection, kHeadSeconds);
  // The receive time-out restarts with each read, so a client sending one byte at a time needs
  // this overall limit too.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kHeadSeconds);
  std::string data;
  char buf[2048];
  HttpRequest request;
  HeadState state = HeadState::kIncomplete;
  while (state == HeadState::kIncomplete && std::chrono::steady_clock::now() < deadline) {
    long n = Receive(connection, buf, sizeof buf);
    if (n <= 0) break;
    data.append(buf, size_t(n));
    state = ParseRequestHead(data, request);
  }
  // A partial head still goes to Answer, which parses it again and gives 408; a connection that
  // sent nothing is closed without a reply.
  if (state != HeadState::kIncomplete || !data.empty()) SendAll(connection, Answer(data));
  Close(connection);
}

std::string PageServer::Answer(const std::string& head_bytes) {
  HttpRequest request;
  switch (ParseRequestHead(head_bytes, request)) {
    case HeadState::kIncomplete:
      return Plain(408, "Request Timeout", "the request did not arrive in time");
    case HeadState::kTooLarge:
      return Plain(431, "Request Header Fields Too Large", "request too large");
    case HeadState::kBad:
      return Plain(400, "Bad Request", "not a request this page understands");
    case HeadState::kComplete:
      break;
  }
  if (request.method != "GET")
    return Plain(405, "Method Not Allowed", "GET only", "Allow: GET\r\n");
  if (!HostAllowed(request.host)) return Plain(421, "Misdirected Request", "unknown host name");
  if (request.path == "/page.js")
    return Response(200, "OK", "text/javascript; charset=utf-8", page::kScript);
  if (request.path == "/page.css")
    return Response(200, "OK", "text/css; charset=utf-8", page::kStyle);
  if (request.path != "/" && request.path != "/api/funnel" && request.path != "/api/page")
    return Plain(404, "Not Found", "no such page");

  page::View view;
  std::string error;
  if (!page::ViewFromQuery(request.query, defaults_, view, error))
    return Plain(400, "Bad Request", error);
  page::Data data;
  data.now_ms = NowMs();
  // The first load that fails skips the rest and leaves its reason in error. /api/funnel carries
  // no event list, so the newest events are not loaded for it.
  if (!funnel::LoadFunnel(store_, view.settings, data.result, error) ||
      !funnel::LoadLateness(store_, view.settings, data.lateness, error) ||
      (request.path != "/api/funnel" &&
       !funnel::LoadNewest(store_, view.filter, data.newest, error))) {
    std::fprintf(stderr, "zh_collector: page: the store: %s\n", error.c_str());
    return Plain(503, "Service Unavailable", "the event store cannot be read now");
  }
  const auto dump = [](const nlohmann::ordered_json& j) {
    // By default dump throws on text that is not UTF-8, and nothing on a connection's thread would
    // catch that; replace writes U+FFFD instead. The indent of -1 keeps the JSON on one line.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  };
  if (request.path == "/api/funnel")
    return Response(200, "OK", "application/json",
                    dump(funnel::ToJson(view.settings, data.result, data.lateness)));
  if (request.path == "/api/page")
    return Response(200, "OK", "application/json", dump(page::PageJson(view, data)));
  return Response(200, "OK", "text/html; charset=utf-8", page::PageHtml(view, data));
}

}  // namespace collector
