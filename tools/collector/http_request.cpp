#include "http_request.h"

#include <cctype>

namespace collector {

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool DecodeComponent(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      if (i + 2 >= text.size()) return false;
      int hi = Hex(text[i + 1]), lo = Hex(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      char decoded = char(hi * 16 + lo);
      if (decoded == '\0') return false;
      out.push_back(decoded);
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return true;
}

HeadState ParseRequestHead(std::string_view data, HttpRequest& request) {
  size_t end = data.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    return data.size() > kMaxRequestHead ? HeadState::kTooLarge : HeadState::kIncomplete;
  }
  if (end + 4 > kMaxRequestHead) return HeadState::kTooLarge;
  std::string_view head = data.substr(0, end);
  size_t line_end = head.find("\r\n");
  std::string_view line = head.substr(0, line_end);
  size_t sp1 = line.find(' ');
  size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
    return HeadState::kBad;
  std::string_view version = line.substr(sp2 + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return HeadState::kBad;
  request = HttpRequest{};
  request.method = std::string(line.substr(0, sp1));
  std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  if (target.empty() || target.front() != '/') return HeadState::kBad;
  size_t question = target.find('?');
  if (!DecodeComponent(target.substr(0, question), request.path)) return HeadState::kBad;
  if (question != std::string_view::npos) {
    std::string_view rest = target.substr(question + 1);
    while (!rest.empty()) {
      size_t amp = rest.find('&');
      std::string_view pair = rest.substr(0, amp);
      size_t eq = pair.find('=');
      std::string name, value;
      if (!DecodeComponent(pair.substr(0, eq), name) ||
          !DecodeComponent(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1),
                           value))
        return HeadState::kBad;
      if (!name.empty()) request.query[name] = value;
      if (amp == std::string_view::npos) break;
      rest.remove_prefix(amp + 1);
    }
  }
  while (line_end != std::string_view::npos) {
    size_t from = line_end + 2;
    line_end = head.find("\r\n", from);
    std::string_view header =
        head.substr(from, line_end == std::string_view::npos ? line_end : line_end - from);
    size_t colon = header.find(':');
    if (colon == std::string_view::npos || colon == 0) return HeadState::kBad;
    if (Lower(header.substr(0, colon)) == "host")
      request.host = std::string(Trim(header.substr(colon + 1)));
  }
  return HeadState::kComplete;
}

}  // namespace collector
