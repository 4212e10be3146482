#pragma once
// Reading and re-pointing shell shortcut (.lnk) files.
#include <string>

namespace zh {

// The shortcut's target path; empty when the link cannot be read.
std::wstring GetShortcutTarget(const std::wstring& shortcut);

// Writes a link with the new target over the shortcut file.
void SetShortcutTarget(const std::wstring& shortcut, const std::wstring& target);

}  // namespace zh
