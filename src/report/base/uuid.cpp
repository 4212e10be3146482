/*
 * Turns a GUID into text; a failed generator becomes empty text rather than an error.
 */
#include "report/base/uuid.h"

#include <cstdio>

namespace dovaze {

std::string FormatGuid(const Guid& g) {
  // Room for 32 digits, four hyphens and the terminating null.
  char buf[40];
  std::snprintf(buf, sizeof buf,
                "%08lX-%04hX-%04hX-%02hhX%02hhX-%02hhX%02hhX%02hhX%02hhX%02hhX%02hhX",
                static_cast<unsigned long>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1],
                g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return buf;
}

std::string MakeUuidText() {
  std::optional<Guid> guid = NewGuid();
  return guid ? FormatGuid(*guid) : std::string();
}

}  // namespace dovaze
