// Keeps the test wineserver warm between tests; killed when the run ends.
#include <windows.h>

int main() {
  Sleep(INFINITE);
  return 0;
}
