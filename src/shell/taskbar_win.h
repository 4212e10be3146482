#pragma once
#include <string>

namespace zh {

// Re-targets every shortcut in the folder whose target is oldTarget (letter
// case ignored) to newTarget. The folder must lie in one of the user's
// folders: it is walked down from there one component at a time and never
// through a link, and each shortcut is opened in it by handle, as the
// signed-in user, so that a link the user planted cannot turn this into a
// write anywhere else.
void RetargetShortcutsIn(const std::wstring& folder, const std::wstring& oldTarget,
                         const std::wstring& newTarget);

// The pinned-taskbar folder of the signed-in user (of the installer's own
// user when no shell runs); empty when it cannot be resolved.
std::wstring PinnedTaskbarFolder();

}  // namespace zh
