#pragma once
// The funnel page: HTML and server-drawn SVG from the funnel's answers. Every
// stored text goes through Escape (events come from the network).
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "funnel.h"

namespace collector::page {

struct View {  // what the page asks for: the funnel's settings, the list's filter
  funnel::Settings settings;
  funnel::NewestFilter filter;
};

struct Data {
  funnel::Result result;
  funnel::Lateness lateness;
  std::vector<funnel::NewestEvent> newest;
  long long now_ms = 0;
};

// Text safe in HTML text and quoted attributes, SVG included; bytes that are
// not UTF-8 become U+FFFD.
std::string Escape(std::string_view text);

// The page's query (steps, by, since, window; code, machine, os) over the
// defaults it was started with. False with a reason for a bad value.
bool ViewFromQuery(const std::map<std::string, std::string>& query,
                   const funnel::Settings& defaults, View& view, std::string& error);

std::string FunnelSvg(const funnel::Result& result);
std::string BreakdownTable(const funnel::Settings& settings, const funnel::Result& result);
std::string TimingSvg(const funnel::Result& result);
std::string LatenessSvg(const funnel::Lateness& lateness);
std::string NewestTable(const std::vector<funnel::NewestEvent>& events);

std::string PageHtml(const View& view, const Data& data);
// What the page polls: the funnel's JSON (as `funnel --json` prints it) and
// each section drawn again.
nlohmann::ordered_json PageJson(const View& view, const Data& data);

extern const char kScript[];
extern const char kStyle[];

}  // namespace collector::page
