#include <windows.h>

#include "common/text.h"
#include "report/transport/endpoint_env.h"

namespace dovaze {

std::string CollectHostFromEnvironment() {
  // The process's own block: a script sets it with SetEnvironmentVariable,
  // which the C runtime's copy would not show.
  wchar_t value[256];
  DWORD n = GetEnvironmentVariableW(L"ZH_DEV_COLLECT_HOST", value, 256);
  if (n == 0 || n >= 256) return "";
  return zh::WideToUtf8(std::wstring(value, n));
}

}  // namespace dovaze
