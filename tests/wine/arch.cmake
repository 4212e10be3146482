# Which Wine host this build folder's tests run on, for tests/wine/env.sh and
# the case scripts. One prefix per build folder keeps the hosts apart, so the
# folders' suites can run at the same time.
set(ZH_WINE_ARCH win32 CACHE STRING
    "Wine prefix of the tests: win32, or win64 (a 64-bit host running 32-bit programs through WOW64)")
set_property(CACHE ZH_WINE_ARCH PROPERTY STRINGS win32 win64)
if(NOT ZH_WINE_ARCH MATCHES "^win(32|64)$")
  message(FATAL_ERROR "ZH_WINE_ARCH must be win32 or win64, not '${ZH_WINE_ARCH}'")
endif()
if(ZH_WINE_ARCH STREQUAL "win32" AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  message(FATAL_ERROR "a 64-bit build's programs need a 64-bit prefix (ZH_WINE_ARCH=win64)")
endif()
# On a 64-bit host the cases also start namesakes of the other bitness: the
# helper programs of the build of the other architecture.
set(ZH_OTHER_HELPERS "" CACHE PATH "helpers folder of the build of the other bitness (64-bit prefix)")
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_zh_dll_arch amd64)
else()
  set(_zh_dll_arch x86)
endif()
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/wine.env" CONTENT
     "ZH_WINE_ARCH=${ZH_WINE_ARCH}\nZH_DLL_ARCH=${_zh_dll_arch}\nZH_OTHER_HELPERS='${ZH_OTHER_HELPERS}'\n")
