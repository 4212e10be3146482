// p_exit <code> [marker-file]: writes the marker file (so a test can tell it
// ran), then exits with the given code.
#include <windows.h>

#include <cwchar>

#include "p_common_win.h"

int main() {
  int argc = 0;
  wchar_t** argv = p::Arguments(argc);
  const int code = argc > 1 ? int(std::wcstol(argv[1], nullptr, 10)) : 0;
  if (argc > 2) p::WriteMarker(argv[2], L"ran");
  return code;
}
