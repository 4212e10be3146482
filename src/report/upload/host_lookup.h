#pragma once
// The collection host's address for the uploads of a run. A name is looked
// up on a thread of its own, at most once per run: a resolver that does not
// answer (Windows retries silent servers for about ten seconds) holds an
// upload only as long as the upload's own bound allows, never Stop or the
// unload.
#include <cstdint>
#include <string>

namespace dovaze {

// The address of `host` in network byte order, or 0 when it is not known
// within wait_ms: the answer of this run's lookup, which the first caller
// starts and later callers wait for again. A dotted IPv4 address is read at
// once.
uint32_t LookUpHost(const std::string& host, int wait_ms);

// A run begins: a finished lookup's answer is forgotten. One still under way
// goes on and serves the new run, so that a silent resolver never holds more
// than one lookup thread.
void ForgetHostLookup();

// Lookups started in this process (the tests count them).
unsigned HostLookupsStarted();

// The dotted IPv4 address `text` in network byte order; false when it is not
// one (a name).
bool ParseDottedIPv4(const std::string& text, uint32_t& address);

}  // namespace dovaze
