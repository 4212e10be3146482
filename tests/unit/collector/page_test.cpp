/*
 * Checks what the funnel page makes of text from outside, in both directions. On the way out,
 * stored text passes through the page's HTML, SVG and JSON builders, and none of it may come back
 * as markup. On the way in, raw request bytes become an HttpRequest, and a query map laid over
 * default settings becomes a View; input that is malformed or too long has to be refused, not half
 * accepted.
 */
#include "page.h"

#include <gtest/gtest.h>

#include <string>

#include "http_request.h"

namespace collector {
namespace {

// Markup characters become entities and valid UTF-8 passes unchanged. Each byte that is not valid
// UTF-8, and the control characters NUL and BEL, becomes U+FFFD (EF BF BD), so the two bytes of a
// cut sequence give two of them. The NUL case states its length, 9, because a plain literal would
// end at the NUL.
TEST(FunnelPage, EscapesStoredText) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a\"b'c&d", "a&quot;b&#39;c&amp;d"},
      {"Windows 11 \xE2\x80\x93 \xF0\x9F\x98\x80", "Windows 11 \xE2\x80\x93 \xF0\x9F\x98\x80"},
      {"bad\xFF", "bad\xEF\xBF\xBD"},
      {"\xC0\xBCscript", "\xEF\xBF\xBD\xEF\xBF\xBDscript"},  // an overlong '<' stays no '<'
      {"\xE2\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // cut short
      {std::string("nul\0bell\x07", 9),
       "nul\xEF\xBF\xBD"
       "bell\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(page::Escape(c.in), c.out) << c.in;
}

// Every place a stored text reaches the page.
TEST(FunnelPage, NoStoredTextReachesThePageAsMarkup) {
  // Carries three probes: a script element, an image tag and a double quote that would end an
  // attribute.
  const std::string evil = "<script>x()</script><img src=x onerror=\"y()\">";
  funnel::Settings settings;
  settings.steps = {evil, "b"};
  settings.by = evil;
  funnel::Builder builder(settings);
  builder.Add(evil, evil, 1000, evil);
  builder.Add(evil, "b", 2000, evil);
  page::View view;
  view.settings = settings;
  view.filter = {evil, evil, evil};
  page::Data data;
  data.result = builder.Finish();
  funnel::LatenessBuilder late;
  late.Add(2000, 1000, 1);
  data.lateness = late.Finish();
  data.newest.push_back({2000, 1000, 1, evil, evil, evil, evil, evil});
  const std::string parts[] = {page::PageHtml(view, data),
                               page::FunnelSvg(data.result),
                               page::BreakdownTable(settings, data.result),
                               page::TimingSvg(data.result),
                               page::NewestTable(data.newest),
                               page::PageJson(view, data)["html"].dump()};
  // The searches include part of the probe, "<script>x" and not just "<script>", so a script
  // element of the page's own is no hit.
  for (const auto& html : parts) {
    EXPECT_EQ(html.find("<script>x"), std::string::npos) << html;
    EXPECT_EQ(html.find("<img"), std::string::npos) << html;
    EXPECT_EQ(html.find("\"y()"), std::string::npos) << html;
  }
  // The newest-events table must show the text in escaped form. Without this, builders that simply
  // dropped it would pass the loop above.
  EXPECT_NE(parts[4].find("&lt;script&gt;x()"), std::string::npos);
}

TEST(FunnelPage, ReadsItsQuery) {
  funnel::Settings defaults;
  defaults.steps = {"a", "b"};
  defaults.window_ms = 5 * 60'000;
  // A parameter that is missing keeps the default, while an empty window means 0, no limit. The
  // window is in minutes: 90 becomes 5'400'000 ms.
  struct Case {
    std::map<std::string, std::string> query;
    bool ok;
    size_t steps;
    long long window_ms;
  } cases[] = {
      {{}, true, 2, 5 * 60'000},
      {{{"steps", "x,y,z"}, {"window", ""}}, true, 3, 0},
      {{{"window", "90"}}, true, 2, 90 * 60'000},
      {{{"window", "-1"}}, false, 0, 0},
      {{{"window", "9x"}}, false, 0, 0},
      {{{"steps", "x,,y"}}, false, 0, 0},
      {{{"since", "yesterday"}}, false, 0, 0},
  };
  for (const auto& c : cases) {
    page::View view;
    std::string error;
    ASSERT_EQ(page::ViewFromQuery(c.query, defaults, view, error), c.ok) << error;
    if (!c.ok) continue;
    EXPECT_EQ(view.settings.steps.size(), c.steps);
    EXPECT_EQ(view.settings.window_ms, c.window_ms);
  }
}

// A head is complete at its blank line, but one beyond kMaxRequestHead is too large with or
// without it. Header names match in any case. A broken escape, an encoded NUL, a target that is
// not a path, or a doubled space makes the request bad.
TEST(FunnelPage, ParsesRequestHeadsWithinBounds) {
  struct Case {
    std::string bytes;
    HeadState state;
    std::string method, path, host, code;
  } cases[] = {
      {"GET /api/page?code=%3Cb%3E&os=Win+7&x HTTP/1.1\r\nhOsT: 127.0.0.1:80\r\n\r\n",
       HeadState::kComplete, "GET", "/api/page", "127.0.0.1:80", "<b>"},
      {"POST / HTTP/1.1\r\nHost: h\r\n\r\n", HeadState::kComplete, "POST", "/", "h", ""},
      {"GET / HTTP/1.1\r\nHost: h\r\n", HeadState::kIncomplete, "", "", "", ""},
      {"GET / HTTP/1.1\r\nX: " + std::string(kMaxRequestHead, 'a') + "\r\n", HeadState::kTooLarge,
       "", "", "", ""},
      {"GET / HTTP/1.1\r\nX: " + std::string(kMaxRequestHead, 'a') + "\r\n\r\n",
       HeadState::kTooLarge, "", "", "", ""},
      {"GET /?code=%zz HTTP/1.1\r\n\r\n", HeadState::kBad, "", "", "", ""},
      {"GET /?code=%00 HTTP/1.1\r\n\r\n", HeadState::kBad, "", "", "", ""},
      {"GET /?code=%4 HTTP/1.1\r\n\r\n", HeadState::kBad, "", "", "", ""},
      {"GET http://x/ HTTP/1.1\r\n\r\n", HeadState::kBad, "", "", "", ""},
      {"GET / HTTP/2\r\n\r\n", HeadState::kBad, "", "", "", ""},
      {"GET /  HTTP/1.1\r\n\r\n", HeadState::kBad, "", "", "", ""},
      {"GET / HTTP/1.1\r\nno colon\r\n\r\n", HeadState::kBad, "", "", "", ""},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    // The message shows 60 bytes at most, since some inputs are longer than kMaxRequestHead.
    ASSERT_EQ(ParseRequestHead(c.bytes, request), c.state) << c.bytes.substr(0, 60);
    if (c.state != HeadState::kComplete) continue;
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.path, c.path);
    EXPECT_EQ(request.host, c.host);
    EXPECT_EQ(request.query.count("code") ? request.query["code"] : "", c.code);
  }
  HttpRequest request;
  ASSERT_EQ(ParseRequestHead("GET /?os=Win+7&x HTTP/1.1\r\n\r\n", request), HeadState::kComplete);
  EXPECT_EQ(request.query["os"], "Win 7");
  // A parameter without "=" is kept, so it can be told from one that was not sent.
  EXPECT_EQ(request.query.count("x"), 1u);
}

}  // namespace
}  // namespace collector
