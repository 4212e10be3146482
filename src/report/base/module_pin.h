#pragma once

namespace dovaze {

// Keeps the library loaded until the process ends. The host unloads a plug-in
// after an export that did not register its callback; threads started by the
// report client would then run code that is gone.
void PinModule();

}  // namespace dovaze
