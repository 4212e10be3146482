// The DLL's terminate handler. libstdc++'s default one prints the type of the
// uncaught exception, which links the whole C++ demangler (about 50 KB) into
// the DLL; an installer has no console to print to, so ending the process is
// all the handler has to do, after the echo's gathered lines (unless another
// thread is writing them). This definition replaces the library's.
#include <cstdlib>
#include <exception>

#include "installer/installer_log.h"

namespace __gnu_cxx {
void __verbose_terminate_handler() {
  zh::log::FlushEchoIfFree();
  std::abort();
}
}  // namespace __gnu_cxx
