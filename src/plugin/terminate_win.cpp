// The DLL's terminate handler. libstdc++'s default one prints the type of the
// uncaught exception, which links the whole C++ demangler (about 50 KB) into
// the DLL; an installer has no console to print to, so ending the process is
// all the handler has to do. This definition replaces the library's.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
