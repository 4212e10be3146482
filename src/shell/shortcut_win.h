#pragma once
// Reading and re-pointing shell shortcut (.lnk) files held by handle. The
// link object works on the file's bytes in memory, read and written back
// through the caller's handle, so nothing is ever opened by name here and
// whatever the caller checked about the handle holds for every byte.
#include <windows.h>

#include <string>

namespace zh {

// The target of the shortcut the handle reads (read access); empty when it
// cannot be read as a link.
std::wstring GetShortcutTarget(HANDLE shortcut);

// Changes the shortcut's target and nothing else (arguments, icon and
// application id stay) and writes it back through the handle (read and write
// access). A file that cannot be loaded as a link is left as it is. True when
// the new link was written.
bool SetShortcutTarget(HANDLE shortcut, const std::wstring& target);

}  // namespace zh
