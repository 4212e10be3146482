#pragma once
#include <string>

namespace inspector {
// The current user's report folder, ending with a separator (UTF-8).
std::string DefaultReportDir();
}  // namespace inspector
