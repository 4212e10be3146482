#pragma once
// The funnel's commands: `zh_collector funnel ...` (the terminal's table or
// JSON) and `zh_collector serve-page ...` (the page with no report listener);
// and the page beside the report listener (`--http`).
#include <memory>
#include <string>

#include "funnel.h"

namespace collector {

struct PageOptions {
  std::string store;      // --store
  std::string http;       // --http HOST:PORT
  std::string port_file;  // --http-port-file (serve-page: --port-file too)
  funnel::Settings settings;
};

// Takes one of --steps, --by, --since, --window, --store, --http,
// --http-port-file with its value. 1: taken; 0: not one of them; -1: bad value
// (said on standard error).
int ParsePageOption(const std::string& arg, const char* value, PageOptions& options);

int FunnelCommand(int argc, char** argv);
int ServePageCommand(int argc, char** argv);
// Starts the page on a thread of its own; false (said on standard error)
// when the store does not open or the address does not bind.
bool StartPage(const PageOptions& options);

extern const char kFunnelHelp[];

}  // namespace collector
