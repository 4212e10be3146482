#pragma once

namespace dovaze {

// Keeps the library loaded while report threads may run its code. The host
// unloads a plug-in after an export that did not register its callback;
// threads started by the report client would then run code that is gone.
// Taking the reference twice is the same as taking it once.
void PinModule();

// Gives the reference back once no thread of the report client runs any
// more, so that the host can unload the library and remove its file.
void ReleaseModulePin();

}  // namespace dovaze
