// A dependency of the second stand-in: found only where the loader is told
// to look.
extern "C" __declspec(dllexport) int zhdep_value() { return 7; }
