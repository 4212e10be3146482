/*
 * Copies the system's GUID field by field, so callers need no Windows types.
 */
#include <windows.h>
#include <objbase.h>

#include <cstring>

#include "report/base/uuid.h"

namespace dovaze {

std::optional<Guid> NewGuid() {
  GUID raw;
  if (FAILED(CoCreateGuid(&raw))) return std::nullopt;
  Guid g;
  g.data1 = raw.Data1;
  g.data2 = raw.Data2;
  g.data3 = raw.Data3;
  std::memcpy(g.data4, raw.Data4, sizeof g.data4);
  return g;
}

}  // namespace dovaze
