#pragma once
// This test program started again as a child running one of its own tests,
// for cases that need several real processes.
#include <string>

namespace client_log_testing {

// Starts the program again with only the tests matching filter, and the
// environment variable name set to value in the child alone; 0 on failure.
long long StartSelf(const std::string& filter, const std::string& name, const std::string& value);
// Waits for the child at most seconds; its exit code, or -1 when it did not
// end in time (it is ended then) or could not be waited for.
int WaitSelf(long long process, int seconds);

}  // namespace client_log_testing
