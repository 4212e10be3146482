// A stand-in companion that imports zhdep.dll, so that where the loader looks
// for its dependencies decides whether it loads at all.
extern "C" {
__declspec(dllimport) int zhdep_value();
__declspec(dllexport) const char* k1 = zhdep_value() == 7 ? "zh-test-sdk-with-dep" : nullptr;
}
