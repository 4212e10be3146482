// zlib is built for size; on x86-64 its functions still carry the function
// table entries the system unwinds every frame by. Without one, a function
// that calls others is taken for a leaf: an exception raised beneath it, a
// debugger's or a crash dump's stack walk lose the frames above.
#include <windows.h>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

TEST(WireGzipUnwind, ZlibFunctionsHaveTheirUnwindEntries) {
#ifdef _WIN64
  const struct {
    const char* name;
    void* code;
  } functions[] = {
      {"deflate", reinterpret_cast<void*>(&deflate)},
      {"deflateInit2_", reinterpret_cast<void*>(&deflateInit2_)},
      {"inflate", reinterpret_cast<void*>(&inflate)},
      {"inflateInit2_", reinterpret_cast<void*>(&inflateInit2_)},
  };
  for (const auto& f : functions) {
    DWORD64 base = 0;
    EXPECT_NE(RtlLookupFunctionEntry(DWORD64(f.code), &base, nullptr), nullptr) << f.name;
  }
#else
  GTEST_SKIP() << "x86 stacks are walked without tables";
#endif
}

}  // namespace
