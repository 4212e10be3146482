#include "report/base/module_pin.h"

namespace dovaze {

// The native build links the client statically; there is nothing to unload.
void PinModule() {}
void ReleaseModulePin() {}

}  // namespace dovaze
