# Windows build: every dependency is linked statically into the DLL.
set(ZH_FETCHED "${CMAKE_SOURCE_DIR}/third_party/.fetched")
set(_sqlitecpp "${ZH_FETCHED}/sqlitecpp")
set(_sqlite "${ZH_FETCHED}/sqlite3")
if(NOT EXISTS "${_sqlitecpp}/src/Database.cpp" OR NOT EXISTS "${_sqlite}/configure")
  message(FATAL_ERROR "SQLiteCpp or SQLite sources missing: run scripts/deps.sh")
endif()

# The store needs no extensions, no shared cache and no deprecated API.
set(ZH_SQLITE_DEFS SQLITE_OMIT_LOAD_EXTENSION SQLITE_OMIT_DEPRECATED SQLITE_OMIT_SHARED_CACHE
    SQLITE_OMIT_PROGRESS_CALLBACK SQLITE_OMIT_AUTHORIZATION SQLITE_DEFAULT_MEMSTATUS=0
    SQLITE_DQS=0 SQLITE_THREADSAFE=1)
# Features of SQLite that the store (one table, plain statements, the POWER
# function written in C++) never uses; each option only removes code.
#   SQL:        triggers, views, virtual tables, window functions, WITH,
#               ALTER, ANALYZE, REINDEX, JSON and date/time functions, CHECK,
#               FOREIGN KEY, UPSERT, generated columns, compound SELECT, CAST,
#               hex integers, blob and $name literals, EXPLAIN, TEMP tables,
#               :memory: databases
#   pragmas:    flag, schema and schema-version pragmas, integrity_check
#               (PRAGMA itself stays: journal and sync settings of the store)
#   API:        UTF-16 text, sqlite3_complete, sqlite3_get_table, serialize,
#               incremental blob I/O, compile-option queries, test hooks,
#               ANSI file names (Windows is NT: file names go as UTF-16)
#   engine:     auto_vacuum files, memory-mapped I/O (off by default anyway),
#               the sorter's worker threads (0 by default anyway), the
#               lookaside allocator (plain malloc instead)
#   planner:    rewrites for SQL the store never writes (LIKE, BETWEEN, OR
#               across indexes, INSERT ... SELECT copies, DELETE without
#               WHERE) and automatic indexes (the store's one table has the
#               index its queries need)
# What the omissions cost code that reads the store's files (the inspector
# and the Windows test program link this SQLite too): no CAST; and with
# SQLITE_OMIT_TEMPDB an unqualified sqlite_master (or sqlite_schema) resolves
# to the temp schema, which has no b-tree: the query crashes (a null read in
# sqlite3BtreeCursor). Name the schema, main.sqlite_master, which works.
# Kept in on purpose: PRAGMA and WAL (the store runs in WAL mode and tunes its
# sync level per write), the planner's use of declared indexes,
# AUTOINCREMENT (row ids are never reused), floating point (POWER),
# subqueries; ATTACH and VACUUM (SQLite 3.40 does not link without them:
# other code still calls sqlite3DbIsNamed, and sqlite3_file_control the
# pager's cache reset that OMIT_VACUUM removes). SQLiteCpp's wrappers of
# declared types, expanded SQL and the backup API are patched out
# (patches/sqlitecpp).
list(APPEND ZH_SQLITE_DEFS
     SQLITE_OMIT_TRIGGER SQLITE_OMIT_VIEW SQLITE_OMIT_VIRTUALTABLE SQLITE_OMIT_WINDOWFUNC
     SQLITE_OMIT_CTE SQLITE_OMIT_ALTERTABLE SQLITE_OMIT_ANALYZE SQLITE_OMIT_REINDEX
     SQLITE_OMIT_JSON SQLITE_OMIT_DATETIME_FUNCS SQLITE_OMIT_LOCALTIME SQLITE_OMIT_CHECK
     SQLITE_OMIT_FOREIGN_KEY SQLITE_OMIT_UPSERT SQLITE_OMIT_GENERATED_COLUMNS
     SQLITE_OMIT_COMPOUND_SELECT SQLITE_OMIT_CAST SQLITE_OMIT_HEX_INTEGER SQLITE_OMIT_BLOB_LITERAL
     SQLITE_OMIT_TCL_VARIABLE SQLITE_OMIT_EXPLAIN SQLITE_OMIT_TEMPDB SQLITE_OMIT_MEMORYDB
     SQLITE_OMIT_FLAG_PRAGMAS SQLITE_OMIT_SCHEMA_PRAGMAS SQLITE_OMIT_SCHEMA_VERSION_PRAGMAS
     SQLITE_OMIT_INTEGRITY_CHECK SQLITE_OMIT_INTROSPECTION_PRAGMAS
     SQLITE_OMIT_UTF16 SQLITE_OMIT_COMPLETE SQLITE_OMIT_GET_TABLE SQLITE_OMIT_DESERIALIZE
     SQLITE_OMIT_INCRBLOB SQLITE_OMIT_COMPILEOPTION_DIAGS SQLITE_UNTESTABLE SQLITE_WIN32_NO_ANSI
     SQLITE_OMIT_SHUTDOWN_DIRECTORIES SQLITE_OMIT_BTREECOUNT SQLITE_OMIT_CONFLICT_CLAUSE
     SQLITE_OMIT_AUTOVACUUM SQLITE_MAX_MMAP_SIZE=0 SQLITE_MAX_WORKER_THREADS=0 SQLITE_TEMP_STORE=3
     SQLITE_OMIT_LOOKASIDE SQLITE_OMIT_LIKE_OPTIMIZATION SQLITE_OMIT_BETWEEN_OPTIMIZATION
     SQLITE_OMIT_OR_OPTIMIZATION SQLITE_OMIT_XFER_OPT SQLITE_OMIT_TRUNCATE_OPTIMIZATION
     SQLITE_OMIT_AUTOMATIC_INDEX SQLITE_OMIT_DECLTYPE SQLITE_OMIT_TRACE)

# The amalgamation is generated from Debian's SQLite sources (Debian's patches
# applied) with the omit options: SQLite's parser and keyword table are
# generated code, and leave out omitted SQL only when generated with them. The
# sources' own build does it (configure, then make sqlite3.c, with the host's
# compiler and tclsh), once per set of options.
set(_sqlite_gen "${CMAKE_BINARY_DIR}/sqlite3-amalgamation")
set(_sqlite_omits ${ZH_SQLITE_DEFS})
list(FILTER _sqlite_omits INCLUDE REGEX "^SQLITE_OMIT_")
list(TRANSFORM _sqlite_omits PREPEND "-D")
string(JOIN " " _sqlite_opts ${_sqlite_omits})
file(READ "${_sqlite}/VERSION" _sqlite_version)
string(STRIP "${_sqlite_version}" _sqlite_version)
set(_sqlite_key "${_sqlite_version} ${_sqlite_opts}")
set(_sqlite_stamp "${_sqlite_gen}/generated-with.txt")
set(_sqlite_done "")
if(EXISTS "${_sqlite_stamp}" AND EXISTS "${_sqlite_gen}/sqlite3.c")
  file(READ "${_sqlite_stamp}" _sqlite_done)
endif()
if(NOT _sqlite_done STREQUAL _sqlite_key)
  message(STATUS "Generating the SQLite amalgamation (${_sqlite_version}) with the omit options")
  file(REMOVE_RECURSE "${_sqlite_gen}")
  file(MAKE_DIRECTORY "${_sqlite_gen}")
  execute_process(COMMAND env -u CFLAGS -u CPPFLAGS -u LDFLAGS CC=cc "${_sqlite}/configure"
                          --disable-tcl --disable-readline
                  WORKING_DIRECTORY "${_sqlite_gen}" RESULT_VARIABLE _rc OUTPUT_QUIET
                  ERROR_VARIABLE _out)
  if(_rc EQUAL 0)
    execute_process(COMMAND make sqlite3.c "OPTS=${_sqlite_opts}" WORKING_DIRECTORY "${_sqlite_gen}"
                    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_VARIABLE _out)
  endif()
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "generating the SQLite amalgamation failed:\n${_out}")
  endif()
  file(WRITE "${_sqlite_stamp}" "${_sqlite_key}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_sqlite}/VERSION")

add_library(zh_sqlite3 STATIC "${_sqlite_gen}/sqlite3.c")
target_include_directories(zh_sqlite3 SYSTEM PUBLIC "${_sqlite_gen}")
target_compile_definitions(zh_sqlite3 PUBLIC ${ZH_SQLITE_DEFS})
# C code that nothing unwinds through: SQLite calls back into C++ only for
# POWER, which does not throw. Inlining functions called once only grows it.
target_compile_options(zh_sqlite3 PRIVATE -Oz -fno-inline-functions-called-once -w -fno-asynchronous-unwind-tables
                                          -fno-unwind-tables)

# SQLiteCpp is built from Debian's sources as they are, plus the patches in
# patches/sqlitecpp (each says why), applied in name order to a copy in the
# build folder. A new upstream version needs only the patches refreshed.
set(_sqlitecpp_patched "${CMAKE_BINARY_DIR}/sqlitecpp")
set(_sqlitecpp_stage "${CMAKE_BINARY_DIR}/sqlitecpp-stage")
file(GLOB _sqlitecpp_patches "${CMAKE_SOURCE_DIR}/patches/sqlitecpp/*.patch")
list(SORT _sqlitecpp_patches)
file(REMOVE_RECURSE "${_sqlitecpp_stage}")
file(COPY "${_sqlitecpp}/src" "${_sqlitecpp}/include" DESTINATION "${_sqlitecpp_stage}")
foreach(_patch IN LISTS _sqlitecpp_patches)
  execute_process(COMMAND patch -p1 --forward --batch --silent -d "${_sqlitecpp_stage}" -i "${_patch}"
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${_patch} does not apply to ${_sqlitecpp}:\n${_out}")
  endif()
endforeach()
# Copied only when changed, so that a re-configure does not rebuild SQLiteCpp.
file(GLOB_RECURSE _staged RELATIVE "${_sqlitecpp_stage}" "${_sqlitecpp_stage}/*")
foreach(_f IN LISTS _staged)
  configure_file("${_sqlitecpp_stage}/${_f}" "${_sqlitecpp_patched}/${_f}" COPYONLY)
endforeach()
file(GLOB_RECURSE _sqlitecpp_inputs "${_sqlitecpp}/src/*" "${_sqlitecpp}/include/*")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_sqlitecpp_patches} ${_sqlitecpp_inputs})

file(GLOB _sqlitecpp_src "${_sqlitecpp_patched}/src/*.cpp")
add_library(zh_sqlitecpp STATIC ${_sqlitecpp_src})
target_include_directories(zh_sqlitecpp SYSTEM PUBLIC "${_sqlitecpp_patched}/include")
target_link_libraries(zh_sqlitecpp PUBLIC zh_sqlite3)
target_compile_options(zh_sqlitecpp PRIVATE -w)
target_compile_definitions(zh_sqlitecpp PRIVATE SQLITECPP_OMIT_STREAMS PUBLIC SQLITECPP_OMIT_BACKUP)
add_library(SQLiteCpp ALIAS zh_sqlitecpp)

# zlib from Debian's sources (Debian's patches applied), only the stream
# functions the wire's sealing and the service use. Built here rather than
# taken prebuilt for its size: -Oz, each function in a section of its own that
# the link drops when unused, and on x86 no unwind tables (C code that calls
# nothing that throws; its allocator is the C runtime's). The prebuilt library
# made up 69 KB of the x86 DLL, this build 40 KB.
set(_zlib "${ZH_FETCHED}/zlib")
if(NOT EXISTS "${_zlib}/deflate.c")
  message(FATAL_ERROR "zlib sources missing: run scripts/deps.sh")
endif()
add_library(zh_zlib STATIC
            "${_zlib}/adler32.c" "${_zlib}/crc32.c" "${_zlib}/deflate.c" "${_zlib}/inflate.c"
            "${_zlib}/inftrees.c" "${_zlib}/inffast.c" "${_zlib}/trees.c" "${_zlib}/zutil.c")
target_include_directories(zh_zlib SYSTEM PUBLIC "${_zlib}")
target_compile_options(zh_zlib PRIVATE -Oz -w -ffunction-sections -fdata-sections)
# x86-64's function table is the system's own unwinding, not only C++'s: a
# function that calls others without its entry is taken for a leaf, and the
# dispatch of an exception raised beneath it, a debugger's or a crash dump's
# stack walk go astray there. Its entries cost under 2 KB.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_compile_options(zh_zlib PRIVATE -fno-asynchronous-unwind-tables -fno-unwind-tables)
endif()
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
