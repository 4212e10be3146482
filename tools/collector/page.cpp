#include "page.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "funnel_report.h"

namespace collector::page {

using funnel::FormatDuration;
using funnel::FormatPercent;

namespace {

// Length of the UTF-8 sequence at `s`, 0 when it is not a well-formed one.
size_t Utf8Length(std::string_view s) {
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  unsigned char c = b(0);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
    if (c == 0xED && b(1) > 0x9F) return 0;  // surrogates
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (c == 0xF0 && b(1) < 0x90) return 0;
    if (c == 0xF4 && b(1) > 0x8F) return 0;
    return 4;
  }
  return 0;
}

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// Cuts a long stored text for a chart's label (the whole of it goes in a
// tooltip), at a character boundary.
std::string Short(const std::string& text, size_t chars) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++count > chars)
      return text.substr(0, i) + "\xE2\x80\xA6";
  }
  return text;
}

long long LastReached(const funnel::Result& r) {
  return r.steps.empty() ? 0 : r.steps.back().reached;
}

}  // namespace

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size();) {
    size_t n = Utf8Length(text.substr(i));
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    char c = text[i++];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // Control characters other than tab and line ends are not allowed in
        // XML (the SVG) and mean nothing on a page.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
          out += "\xEF\xBF\xBD";
        else
          out.push_back(c);
    }
  }
  return out;
}

bool ViewFromQuery(const std::map<std::string, std::string>& query,
                   const funnel::Settings& defaults, View& view, std::string& error) {
  view = View{};
  view.settings = defaults;
  auto get = [&](const char* name) -> const std::string* {
    auto it = query.find(name);
    return it == query.end() ? nullptr : &it->second;
  };
  if (auto v = get("steps"); v && !v->empty()) {
    if (!funnel::ParseSteps(*v, view.settings.steps)) {
      error = "steps: names separated by commas, each once";
      return false;
    }
  }
  if (view.settings.steps.empty()) {
    error = "no steps: give ?steps=a,b,c";
    return false;
  }
  if (auto v = get("by")) view.settings.by = *v;
  if (auto v = get("since")) {
    view.settings.since_ms = 0;
    if (!v->empty() && !funnel::ParseUtc(*v, view.settings.since_ms)) {
      error = "since: a date such as 2026-12-01 or 2026-12-01T08:00";
      return false;
    }
  }
  if (auto v = get("window")) {
    view.settings.window_ms = 0;
    if (!v->empty()) {
      char* end = nullptr;
      long long minutes = std::strtoll(v->c_str(), &end, 10);
      if (*end || minutes < 0 || minutes > 10LL * 366 * 24 * 60) {
        error = "window: whole minutes";
        return false;
      }
      view.settings.window_ms = minutes * 60'000;
    }
  }
  if (auto v = get("code")) view.filter.event_code = *v;
  if (auto v = get("machine")) view.filter.machine = *v;
  if (auto v = get("os")) view.filter.os_ver = *v;
  return true;
}

std::string FunnelSvg(const funnel::Result& r) {
  const int label_w = 180, bar_w = 540, row_h = 40, gap = 26, top = 8;
  const int n = int(r.steps.size());
  const int height = top + n * row_h + std::max(0, n - 1) * gap + 8;
  long long max = 1;
  for (const auto& s : r.steps) max = std::max(max, s.reached);
  std::string svg =
      "<svg class=\"chart\" viewBox=\"0 0 " + std::to_string(label_w + bar_w + 10) + " " +
      std::to_string(height) +
      "\" role=\"img\" aria-label=\"install funnel\" xmlns=\"http://www.w3.org/2000/svg\">";
  for (int k = 0; k < n; ++k) {
    const auto& s = r.steps[size_t(k)];
    int y = top + k * (row_h + gap);
    if (k > 0) {
      svg += "<text class=\"drop\" x=\"" + std::to_string(label_w + 4) + "\" y=\"" +
             std::to_string(y - 8) + "\">\xE2\x96\xBC " + std::to_string(s.dropped) + " dropped (" +
             FormatPercent(s.from_previous ? std::optional<double>(1 - *s.from_previous)
                                           : std::nullopt) +
             ")</text>";
    }
    double w = s.reached > 0 ? std::max(3.0, double(bar_w) * double(s.reached) / double(max)) : 0;
    svg += "<g class=\"bar\"><title>" + Escape(s.name) + "</title>";
    svg += "<text class=\"step\" x=\"0\" y=\"" + std::to_string(y + row_h / 2 + 5) + "\">" +
           Escape(Short(s.name, 22)) + "</text>";
    svg += "<rect class=\"fill s" + std::to_string(k % 6) + "\" x=\"" + std::to_string(label_w) +
           "\" y=\"" + std::to_string(y) + "\" width=\"" + Num(w) + "\" height=\"" +
           std::to_string(row_h) + "\" rx=\"5\"/>";
    std::string label = std::to_string(s.reached) + " runs \xC2\xB7 " + FormatPercent(s.from_first);
    bool inside = w > 190;
    svg += "<text class=\"bar-label" + std::string(inside ? " in" : "") + "\" x=\"" +
           Num(inside ? label_w + 12 : label_w + w + 8) + "\" y=\"" +
           std::to_string(y + row_h / 2 + 5) + "\">" + label + "</text></g>";
  }
  return svg + "</svg>";
}

std::string BreakdownTable(const funnel::Settings& settings, const funnel::Result& r) {
  if (settings.by.empty())
    return "<p class=\"hint\">Add <code>by=os_ver</code>, <code>by=zarazi_version</code> or a "
           "parameter's name to break the funnel down.</p>";
  std::string html = "<table class=\"breakdown\"><thead><tr><th>step</th><th>all runs</th>";
  for (const auto& b : r.by) html += "<th>" + Escape(b.value) + "</th>";
  html += "</tr></thead><tbody>";
  for (size_t k = 0; k < r.steps.size(); ++k) {
    html += "<tr><th>" + Escape(r.steps[k].name) + "</th>";
    auto cell = [&](const funnel::Step& s) {
      int heat = s.from_first ? std::clamp(int(*s.from_first * 10), 0, 9) : 0;
      html += "<td class=\"h" + std::to_string(heat) + "\"><span class=\"n\">" +
              std::to_string(s.reached) + "</span> <span class=\"pct\">" +
              FormatPercent(s.from_first) + "</span></td>";
    };
    cell(r.steps[k]);
    for (const auto& b : r.by) cell(b.steps[k]);
    html += "</tr>";
  }
  return html + "</tbody></table>";
}

std::string TimingSvg(const funnel::Result& r) {
  const int bar_w = 560, row_h = 58, top = 4;
  const int n = std::max(0, int(r.steps.size()) - 1);
  if (n == 0) return "<p class=\"hint\">One step: no time between steps.</p>";
  double max = 1;
  for (int k = 0; k < n; ++k)
    if (r.steps[size_t(k)].p90_to_next_ms) max = std::max(max, *r.steps[size_t(k)].p90_to_next_ms);
  std::string svg = "<svg class=\"chart\" viewBox=\"0 0 " + std::to_string(bar_w + 260) + " " +
                    std::to_string(top + n * row_h) +
                    "\" role=\"img\" aria-label=\"time between steps\" "
                    "xmlns=\"http://www.w3.org/2000/svg\">";
  for (int k = 0; k < n; ++k) {
    const auto& s = r.steps[size_t(k)];
    const auto& next = r.steps[size_t(k) + 1];
    int y = top + k * row_h;
    svg += "<g class=\"timing\"><title>" + Escape(s.name) + " \xE2\x86\x92 " + Escape(next.name) +
           "</title><text class=\"step\" x=\"0\" y=\"" + std::to_string(y + 15) + "\">" +
           Escape(Short(s.name, 30)) + " \xE2\x86\x92 " + Escape(Short(next.name, 30)) + "</text>";
    double p90 = s.p90_to_next_ms ? double(bar_w) * *s.p90_to_next_ms / max : 0;
    double med = s.median_to_next_ms ? double(bar_w) * *s.median_to_next_ms / max : 0;
    svg += "<rect class=\"p90\" x=\"0\" y=\"" + std::to_string(y + 24) + "\" width=\"" +
           Num(std::max(p90, 0.0)) + "\" height=\"20\" rx=\"4\"/>";
    svg += "<rect class=\"median\" x=\"0\" y=\"" + std::to_string(y + 24) + "\" width=\"" +
           Num(std::max(med, 0.0)) + "\" height=\"20\" rx=\"4\"/>";
    svg += "<text class=\"timing-label\" x=\"" + Num(std::max(p90, 0.0) + 10) + "\" y=\"" +
           std::to_string(y + 39) + "\">median " + FormatDuration(s.median_to_next_ms) +
           " \xC2\xB7 p90 " + FormatDuration(s.p90_to_next_ms) + "</text></g>";
  }
  return svg + "</svg>";
}

namespace {

std::string Histogram(const std::vector<funnel::Bucket>& buckets, const char* klass,
                      const char* title, int width) {
  const int top = 44, chart_h = 130, label_h = 34;
  long long max = 1;
  for (const auto& b : buckets) max = std::max(max, b.count);
  const int n = int(buckets.size());
  const double slot = double(width) / std::max(n, 1);
  std::string svg = "<svg class=\"chart hist " + std::string(klass) + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(top + chart_h + label_h) +
                    "\" role=\"img\" aria-label=\"" + title +
                    "\" xmlns=\"http://www.w3.org/2000/svg\"><text class=\"hist-title\" x=\"0\" "
                    "y=\"16\">" +
                    title + "</text>";
  for (int i = 0; i < n; ++i) {
    const auto& b = buckets[size_t(i)];
    double h = b.count > 0 ? std::max(2.0, double(chart_h) * double(b.count) / double(max)) : 0;
    double x = slot * i + slot * 0.12;
    double y = top + chart_h - h;
    svg += "<rect class=\"fill\" x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" +
           Num(slot * 0.76) + "\" height=\"" + Num(h) + "\" rx=\"3\"/>";
    svg += "<text class=\"count\" text-anchor=\"middle\" x=\"" + Num(x + slot * 0.38) + "\" y=\"" +
           Num(y - 5) + "\">" + std::to_string(b.count) + "</text>";
    svg += "<text class=\"axis\" text-anchor=\"middle\" x=\"" + Num(x + slot * 0.38) + "\" y=\"" +
           std::to_string(top + chart_h + 18) + "\">" + Escape(b.label) + "</text>";
  }
  return svg + "</svg>";
}

}  // namespace

std::string LatenessSvg(const funnel::Lateness& l) {
  std::string html =
      "<p class=\"late-summary\">" + std::to_string(l.events) + " events \xC2\xB7 median <b>" +
      FormatDuration(l.median_ms) + "</b> \xC2\xB7 p90 <b>" + FormatDuration(l.p90_ms) +
      "</b> \xC2\xB7 p99 <b>" + FormatDuration(l.p99_ms) + "</b> \xC2\xB7 max <b>" +
      FormatDuration(l.max_ms ? std::optional<double>(double(*l.max_ms)) : std::nullopt) +
      "</b></p><div class=\"hists\">";
  html += Histogram(l.delay, "delay", "receive time minus event time", 760);
  html += Histogram(l.attempts, "attempts", "attempts it took", 300);
  return html + "</div>";
}

std::string NewestTable(const std::vector<funnel::NewestEvent>& events) {
  if (events.empty()) return "<p class=\"hint\">No events match.</p>";
  std::string html =
      "<table class=\"newest\"><thead><tr><th>received (UTC)</th><th>event</th><th>late by</th>"
      "<th>machine</th><th>OS</th><th>version</th><th>attempts</th></tr></thead><tbody>";
  for (const auto& e : events) {
    html += "<tr><td>" + funnel::FormatUtc(e.received_ms) + "</td><td class=\"code\">" +
            Escape(e.event_code) + "</td><td>" +
            (e.event_time_ms > 0 ? FormatDuration(double(e.received_ms - e.event_time_ms))
                                 : std::string("-")) +
            "</td><td class=\"machine\">" + Escape(e.machine) + "</td><td class=\"os\">" +
            Escape(e.os_ver) + "</td><td>" + Escape(e.zarazi_version) + "</td><td>" +
            std::to_string(e.attempts) + "</td></tr>";
  }
  return html + "</tbody></table>";
}

namespace {

std::string Kpis(const Data& d) {
  const auto& r = d.result;
  long long started = r.steps.empty() ? 0 : r.steps.front().reached;
  std::optional<double> overall = r.steps.empty() ? std::nullopt : r.steps.back().from_first;
  auto card = [](const std::string& id, const std::string& value, const std::string& label) {
    return "<div class=\"kpi\" id=\"" + id + "\"><div class=\"v\">" + value +
           "</div><div class=\"l\">" + label + "</div></div>";
  };
  return card("kpi-started", std::to_string(started), "runs started") +
         card("kpi-finished", std::to_string(LastReached(r)), "reached the last step") +
         card("kpi-conversion", FormatPercent(overall), "converted end to end") +
         card("kpi-late", FormatDuration(d.lateness.p90_ms), "p90 delivery delay");
}

std::string Sub(const funnel::Settings& s) {
  std::string text;
  for (size_t i = 0; i < s.steps.size(); ++i)
    text += (i ? " \xE2\x86\x92 " : "") + Escape(s.steps[i]);
  if (s.window_ms > 0) text += " \xC2\xB7 window " + std::to_string(s.window_ms / 60000) + " min";
  if (s.since_ms > 0) text += " \xC2\xB7 since " + funnel::FormatUtc(s.since_ms) + " UTC";
  if (!s.by.empty()) text += " \xC2\xB7 by " + Escape(s.by);
  return text;
}

std::string Join(const std::vector<std::string>& list) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + list[i];
  return out;
}

std::string Input(const char* id, const char* name, const char* label, const std::string& value,
                  const char* hint) {
  return std::string("<label>") + label + "<input id=\"" + id + "\" name=\"" + name +
         "\" value=\"" + Escape(value) + "\" placeholder=\"" + hint +
         "\" autocomplete=\"off\"></label>";
}

}  // namespace

std::string PageHtml(const View& view, const Data& data) {
  const auto& s = view.settings;
  std::string since = s.since_ms > 0 ? funnel::FormatUtc(s.since_ms) : "";
  if (since.size() > 10) since[10] = 'T';
  std::string html =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>Install funnel \xC2\xB7 ZaraziHelper</title>"
      "<link rel=\"stylesheet\" href=\"/page.css\"></head><body>"
      "<header><div><h1>Install funnel</h1><p class=\"sub\" id=\"sub\">" +
      Sub(s) +
      "</p></div><div class=\"live\"><span class=\"dot\"></span> live \xC2\xB7 updated <span "
      "id=\"updated\">" +
      funnel::FormatUtc(data.now_ms).substr(11) +
      "</span> UTC</div></header>"
      "<form class=\"controls\" method=\"get\" action=\"/\">" +
      Input("q-steps", "steps", "steps", Join(s.steps), "start,download,install") +
      Input("q-by", "by", "break down by", s.by, "os_ver") +
      Input("q-since", "since", "since (UTC)", since, "2026-12-01") +
      Input("q-window", "window", "window (min)",
            s.window_ms > 0 ? std::to_string(s.window_ms / 60000) : "", "none") +
      "<button type=\"submit\">Show</button></form>"
      "<section class=\"kpis\" id=\"kpis\">" +
      Kpis(data) +
      "</section>"
      "<section class=\"card\"><h2>Funnel</h2><div id=\"funnel\">" +
      FunnelSvg(data.result) +
      "</div></section>"
      "<section class=\"card\"><h2>Breakdown</h2><div id=\"breakdown\">" +
      BreakdownTable(s, data.result) +
      "</div></section>"
      "<section class=\"card\"><h2>Time between steps</h2><div id=\"timing\">" +
      TimingSvg(data.result) +
      "</div></section>"
      "<section class=\"card\"><h2>How late events arrive</h2><div id=\"lateness\">" +
      LatenessSvg(data.lateness) +
      "</div></section>"
      "<section class=\"card\"><h2>Newest events</h2><form class=\"filters\" id=\"filters\">" +
      Input("f-code", "code", "event code", view.filter.event_code, "any") +
      Input("f-machine", "machine", "machine", view.filter.machine, "any") +
      Input("f-os", "os", "OS", view.filter.os_ver, "any") + "</form><div id=\"newest\">" +
      NewestTable(data.newest) +
      "</div></section>"
      "<footer>Served by zh_collector \xC2\xB7 <a href=\"/api/funnel" +
      "\" id=\"json-link\">funnel as JSON</a></footer>"
      "<script src=\"/page.js\"></script></body></html>";
  return html;
}

nlohmann::ordered_json PageJson(const View& view, const Data& data) {
  nlohmann::ordered_json out;
  out["funnel"] = funnel::ToJson(view.settings, data.result, data.lateness);
  out["updated"] = funnel::FormatUtc(data.now_ms).substr(11);
  out["html"] = {{"sub", Sub(view.settings)},
                 {"kpis", Kpis(data)},
                 {"funnel", FunnelSvg(data.result)},
                 {"breakdown", BreakdownTable(view.settings, data.result)},
                 {"timing", TimingSvg(data.result)},
                 {"lateness", LatenessSvg(data.lateness)},
                 {"newest", NewestTable(data.newest)}};
  return out;
}

// Polls the page's JSON every few seconds and puts each section back; the
// sections come drawn and escaped from the server, the script adds nothing.
const char kScript[] = R"JS((function () {
  'use strict';
  var sections = ['sub', 'kpis', 'funnel', 'breakdown', 'timing', 'lateness', 'newest'];
  var busy = false;
  function query() {
    var q = new URLSearchParams(window.location.search);
    ['code', 'machine', 'os'].forEach(function (name) {
      var v = document.getElementById('f-' + (name === 'code' ? 'code' : name)).value;
      if (v) q.set(name, v); else q.delete(name);
    });
    return q.toString();
  }
  function refresh() {
    if (busy) return;
    busy = true;
    fetch('/api/page?' + query(), {cache: 'no-store'}).then(function (r) {
      if (!r.ok) throw new Error(r.status);
      return r.json();
    }).then(function (data) {
      sections.forEach(function (id) {
        var el = document.getElementById(id);
        if (el && el.innerHTML !== data.html[id]) el.innerHTML = data.html[id];
      });
      document.getElementById('updated').textContent = data.updated;
      document.body.classList.remove('stale');
      document.body.dataset.refreshes = String(Number(document.body.dataset.refreshes || 0) + 1);
    }).catch(function () {
      document.body.classList.add('stale');
    }).then(function () { busy = false; });
  }
  var link = document.getElementById('json-link');
  if (link) link.href = '/api/funnel' + window.location.search;
  var timer = null;
  document.getElementById('filters').addEventListener('input', function () {
    clearTimeout(timer);
    timer = setTimeout(refresh, 250);
  });
  document.getElementById('filters').addEventListener('submit', function (e) {
    e.preventDefault();
    refresh();
  });
  setInterval(refresh, 3000);
})();
)JS";

const char kStyle[] = R"CSS(:root {
  --ink: #1d2433; --muted: #667085; --line: #e4e7ec; --bg: #f5f7fb; --card: #fff;
  --c0: #3b5bdb; --c1: #4263eb; --c2: #5c7cfa; --c3: #748ffc; --c4: #91a7ff; --c5: #bac8ff;
  --accent: #0ca678; --bad: #e03131;
}
* { box-sizing: border-box; }
body { margin: 0; font: 14px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, sans-serif;
  color: var(--ink); background: var(--bg); padding: 24px 32px 40px; }
header { display: flex; justify-content: space-between; align-items: flex-end; margin-bottom: 14px; }
h1 { font-size: 24px; margin: 0; letter-spacing: -0.01em; }
h2 { font-size: 15px; margin: 0 0 12px; color: var(--muted); font-weight: 600;
  text-transform: uppercase; letter-spacing: 0.04em; }
.sub { margin: 4px 0 0; color: var(--muted); }
.live { color: var(--muted); font-size: 13px; }
.dot { display: inline-block; width: 8px; height: 8px; border-radius: 50%;
  background: var(--accent); margin-right: 4px; box-shadow: 0 0 0 3px rgba(12,166,120,.18); }
body.stale .dot { background: var(--bad); }
form.controls, form.filters { display: flex; gap: 12px; flex-wrap: wrap; align-items: flex-end;
  margin-bottom: 16px; }
label { display: flex; flex-direction: column; font-size: 12px; color: var(--muted); gap: 3px; }
input { font: inherit; padding: 6px 9px; border: 1px solid var(--line); border-radius: 6px;
  min-width: 150px; background: #fff; color: var(--ink); }
button { font: inherit; padding: 7px 16px; border: 0; border-radius: 6px; background: var(--c0);
  color: #fff; cursor: pointer; }
.kpis { display: grid; grid-template-columns: repeat(4, 1fr); gap: 14px; margin-bottom: 16px; }
.kpi, .card { background: var(--card); border: 1px solid var(--line); border-radius: 10px;
  box-shadow: 0 1px 2px rgba(16,24,40,.04); }
.kpi { padding: 14px 18px; }
.kpi .v { font-size: 26px; font-weight: 650; letter-spacing: -0.02em; }
.kpi .l { color: var(--muted); font-size: 12px; }
.card { padding: 18px 20px; margin-bottom: 16px; overflow-x: auto; }
svg.chart { width: 100%; max-width: 960px; height: auto; display: block; }
svg .step { font-size: 14px; fill: var(--ink); font-weight: 600; }
svg .fill.s0 { fill: var(--c0); } svg .fill.s1 { fill: var(--c1); } svg .fill.s2 { fill: var(--c2); }
svg .fill.s3 { fill: var(--c3); } svg .fill.s4 { fill: var(--c4); } svg .fill.s5 { fill: var(--c5); }
svg .bar-label { font-size: 14px; font-weight: 650; fill: var(--ink); }
svg .bar-label.in { fill: #fff; }
svg .drop { font-size: 12px; fill: var(--bad); }
svg .p90 { fill: #d0ebff; } svg .median { fill: var(--accent); }
svg .timing-label { font-size: 13px; fill: var(--ink); }
svg.hist .fill { fill: var(--c2); } svg.attempts .fill { fill: #f59f00; }
svg .count { font-size: 12px; font-weight: 600; fill: var(--ink); }
svg .axis { font-size: 11px; fill: var(--muted); }
svg .hist-title { font-size: 12px; fill: var(--muted); }
.hists { display: grid; grid-template-columns: 2.5fr 1fr; gap: 24px; }
.late-summary { margin: 0 0 10px; }
table { border-collapse: collapse; width: 100%; font-variant-numeric: tabular-nums; }
th, td { text-align: left; padding: 7px 10px; border-bottom: 1px solid var(--line); white-space: nowrap; }
thead th { color: var(--muted); font-weight: 600; font-size: 12px; }
table.breakdown td .pct { color: var(--muted); font-size: 12px; }
table.breakdown td { border-left: 1px solid #fff; }
td.h9 { background: #dbe4ff; } td.h8 { background: #e1e8ff; } td.h7 { background: #e7edff; }
td.h6 { background: #edf1ff; } td.h5 { background: #f1f4ff; } td.h4 { background: #f5f7ff; }
td.code, td.machine { font-family: ui-monospace, SFMono-Regular, Menlo, monospace; font-size: 12.5px; }
.hint { color: var(--muted); }
footer { color: var(--muted); font-size: 12px; }
footer a { color: var(--c0); }
)CSS";

}  // namespace collector::page
