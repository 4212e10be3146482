#pragma once
#include <string>

namespace zh {

// Re-targets every shortcut in the folder whose target is oldTarget
// (letter case ignored) to newTarget.
void RetargetShortcutsIn(const std::wstring& folder, const std::wstring& oldTarget,
                         const std::wstring& newTarget);

// The pinned-taskbar folder of the signed-in user (of the installer's own
// user when no shell runs); empty when it cannot be resolved.
std::wstring PinnedTaskbarFolder();

}  // namespace zh
