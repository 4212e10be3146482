# Windows build: every dependency is linked statically into the DLL.
set(ZH_FETCHED "${CMAKE_SOURCE_DIR}/third_party/.fetched")
set(_sqlitecpp "${ZH_FETCHED}/sqlitecpp")
if(NOT EXISTS "${_sqlitecpp}/sqlite3/sqlite3.c")
  message(FATAL_ERROR "SQLiteCpp sources missing: run scripts/deps.sh")
endif()

# The store needs no extensions, no shared cache and no deprecated API.
set(ZH_SQLITE_DEFS SQLITE_OMIT_LOAD_EXTENSION SQLITE_OMIT_DEPRECATED SQLITE_OMIT_SHARED_CACHE
    SQLITE_OMIT_PROGRESS_CALLBACK SQLITE_OMIT_AUTHORIZATION SQLITE_DEFAULT_MEMSTATUS=0
    SQLITE_DQS=0 SQLITE_THREADSAFE=1)
add_library(zh_sqlite3 STATIC "${_sqlitecpp}/sqlite3/sqlite3.c")
target_include_directories(zh_sqlite3 SYSTEM PUBLIC "${_sqlitecpp}/sqlite3")
target_compile_definitions(zh_sqlite3 PUBLIC ${ZH_SQLITE_DEFS})
target_compile_options(zh_sqlite3 PRIVATE -Os -w)

file(GLOB _sqlitecpp_src "${_sqlitecpp}/src/*.cpp")
add_library(zh_sqlitecpp STATIC ${_sqlitecpp_src})
target_include_directories(zh_sqlitecpp SYSTEM PUBLIC "${_sqlitecpp}/include")
target_link_libraries(zh_sqlitecpp PUBLIC zh_sqlite3)
target_compile_options(zh_sqlitecpp PRIVATE -w)
add_library(SQLiteCpp ALIAS zh_sqlitecpp)

# zlib from libz-mingw-w64-dev, in the mingw sysroot.
find_library(ZH_ZLIB NAMES libz.a z REQUIRED)
add_library(zh_zlib INTERFACE)
target_link_libraries(zh_zlib INTERFACE "${ZH_ZLIB}")
add_library(ZLIB::ZLIB ALIAS zh_zlib)

# nlohmann_json is header-only; expose just its folder, never the system
# include directory (which would pull Linux headers into this build).
set(_json_shim "${CMAKE_BINARY_DIR}/json-shim")
file(MAKE_DIRECTORY "${_json_shim}")
if(NOT EXISTS "${_json_shim}/nlohmann")
  file(CREATE_LINK /usr/include/nlohmann "${_json_shim}/nlohmann" SYMBOLIC)
endif()
add_library(zh_json INTERFACE)
target_include_directories(zh_json SYSTEM INTERFACE "${_json_shim}")
add_library(nlohmann_json::nlohmann_json ALIAS zh_json)

# GoogleTest cross-built from Debian's googletest sources.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
