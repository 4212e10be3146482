# Tests only, over the outputs of another Windows build folder (ZH_REUSE_BUILD)
# of the same architecture: its DLL, test program, helper programs and
# companions are linked into this folder, and its acceptance cases, test
# program and signed-file cases run here, in this folder's own prefix.
if(NOT WIN32)
  message(FATAL_ERROR "ZH_REUSE_BUILD is for the Windows toolchains")
endif()
set(_zh_from "${ZH_REUSE_BUILD}")
get_filename_component(_zh_from "${_zh_from}" ABSOLUTE)
if(_zh_from STREQUAL CMAKE_BINARY_DIR)
  message(FATAL_ERROR "ZH_REUSE_BUILD names this very folder")
endif()
set(_zh_tests "${CMAKE_SOURCE_DIR}/tests")
include("${_zh_tests}/wine/arch.cmake")
if(NOT EXISTS "${_zh_from}/plugin/ZaraziHelper.dll")
  message(WARNING "${_zh_from} holds no built DLL yet: build it before running these tests")
endif()
foreach(dir plugin helpers companion companion_dep)
  if(NOT EXISTS "${CMAKE_BINARY_DIR}/${dir}" AND NOT IS_SYMLINK "${CMAKE_BINARY_DIR}/${dir}")
    file(CREATE_LINK "${_zh_from}/${dir}" "${CMAKE_BINARY_DIR}/${dir}" SYMBOLIC)
  endif()
endforeach()

add_test(NAME wine_up COMMAND "${_zh_tests}/wine/server.sh" start "${CMAKE_BINARY_DIR}")
add_test(NAME wine_down COMMAND "${_zh_tests}/wine/server.sh" stop "${CMAKE_BINARY_DIR}")
set_tests_properties(wine_up PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine_down PROPERTIES FIXTURES_CLEANUP wine)

# The program finds the DLL and helpers through ZH_BINARY_DIR, i.e. here.
add_test(NAME win_unit_tests COMMAND "${_zh_tests}/wine/wine-run.sh"
                                     "${_zh_from}/tests/zh_unit_tests_win.exe" --gtest_brief=1)
set(ZH_NATIVE_COLLECTOR "${CMAKE_SOURCE_DIR}/build/native/tools/collector/zh_collector"
    CACHE FILEPATH "Native zh_collector used by the Wine tests")
set_tests_properties(win_unit_tests PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600
                     ENVIRONMENT "ZH_BINARY_DIR=${CMAKE_BINARY_DIR};ZH_NATIVE_COLLECTOR=${ZH_NATIVE_COLLECTOR}")
# The program's transport cases wait on real time-outs: on a small machine it
# runs alone rather than beside the installers (scripts/test.sh sets this).
option(ZH_SERIAL_UNIT_TESTS "Run the Windows test program with no other test beside it" OFF)
if(ZH_SERIAL_UNIT_TESTS)
  set_tests_properties(win_unit_tests PROPERTIES RUN_SERIAL TRUE)
endif()

include("${_zh_tests}/nsis/cases.cmake")
