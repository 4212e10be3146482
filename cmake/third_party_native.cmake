# Native build: Debian's packages.
find_package(ZLIB REQUIRED)
find_package(SQLiteCpp REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(GTest REQUIRED)
find_package(OpenSSL REQUIRED)  # tests only: an independent AES-128-CBC
find_package(Threads REQUIRED)
if(ZH_BENCH)
  find_package(benchmark REQUIRED)
endif()
