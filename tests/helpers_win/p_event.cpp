// p_event <event-name>: opens the named event and sets it; exit code 0 when
// it did, 1 when there is no such event.
#include <windows.h>

#include "p_common_win.h"

int main() {
  int argc = 0;
  wchar_t** argv = p::Arguments(argc);
  if (argc < 2) return 3;
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]);
  if (!event) return 1;
  const BOOL set = SetEvent(event);
  CloseHandle(event);
  return set ? 0 : 2;
}
