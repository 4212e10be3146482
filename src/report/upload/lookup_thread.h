#pragma once
// A thread that nobody waits for. On Windows it holds its own reference to
// the library, given back as the thread ends, so that an unload while it
// still waits in the system's resolver never leaves it returning into code
// that is gone.
#include <functional>

namespace dovaze {

// False when the thread could not be started (work is then not run).
bool StartDetachedThread(std::function<void()> work);

}  // namespace dovaze
