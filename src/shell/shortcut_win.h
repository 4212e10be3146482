#pragma once
// Reading and re-pointing shell shortcut (.lnk) files.
#include <string>

namespace zh {

// The shortcut's target path; empty when the link cannot be read.
std::wstring GetShortcutTarget(const std::wstring& shortcut);

// Changes the target of the shortcut file and nothing else (a missing file
// becomes a link with that target alone). A file that exists but cannot be
// loaded as a link is left as it is.
void SetShortcutTarget(const std::wstring& shortcut, const std::wstring& target);

}  // namespace zh
