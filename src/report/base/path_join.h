#pragma once
#include <string>

namespace dovaze {

// dir + the platform's separator + name (UTF-8 text).
std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace dovaze
