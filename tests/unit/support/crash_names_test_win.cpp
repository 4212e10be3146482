// The Windows test program runs every test in one process with brief output:
// a test that crashes would end it without a word on which one it was.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

void SayWhichTest(const char* what) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::fprintf(stderr, "\n*** %s in %s.%s\n", what, test ? test->test_suite_name() : "(no test)",
               test ? test->name() : "");
  std::fflush(stderr);
}

LONG WINAPI OnFault(EXCEPTION_POINTERS* info) {
  char what[64];
  std::snprintf(what, sizeof what, "exception %08lx", info->ExceptionRecord->ExceptionCode);
  SayWhichTest(what);
  return EXCEPTION_CONTINUE_SEARCH;
}

const bool installed = [] {
  static const std::terminate_handler previous = std::set_terminate([] {
    SayWhichTest("terminate");
    if (previous) previous();
    std::abort();
  });
  SetUnhandledExceptionFilter(OnFault);
  return true;
}();

}  // namespace
