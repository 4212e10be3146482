/*
 * Plain concatenation: an empty dir still gives a leading backslash.
 */
#include "report/base/path_join.h"

namespace dovaze {

std::string JoinPath(const std::string& dir, const std::string& name) { return dir + "\\" + name; }

}  // namespace dovaze
