#pragma once
// The little of HTTP/1.x the page needs: one request's head, parsed from the
// bytes received so far. Pure, so its bounds are tested natively.
#include <map>
#include <string>
#include <string_view>

namespace collector {

inline constexpr size_t kMaxRequestHead = 8192;

struct HttpRequest {
  std::string method, path, host;
  std::map<std::string, std::string> query;  // decoded; a repeated name keeps its last value
};

enum class HeadState { kIncomplete, kComplete, kBad, kTooLarge };

// kIncomplete until the blank line ending the head has arrived; kTooLarge
// once more than kMaxRequestHead bytes came without one.
HeadState ParseRequestHead(std::string_view data, HttpRequest& request);

// %XX and '+' decoded; false for a broken escape or a NUL.
bool DecodeComponent(std::string_view text, std::string& out);

}  // namespace collector
