# Build settings: keys, names and endpoints that belong to a deployment, never
# to the code. The defaults are development values shared with the local
# collection service under tools/; a release build passes its own with -D.
# The one place the version lives: the DLL's version resource, the package
# name and the tools' --version all take it from here.
set(ZH_VERSION "1.0.0")
set(ZH_COMPANY "Ruzavor")
set(ZH_COPYRIGHT "Copyright (C) 2026 Ruzavor. All rights reserved.")

# The development values, named once so that the release guard below can
# recognise them.
set(ZH_DEV_PUBLISHER_NAME "Ruzavor Development Publisher")
set(ZH_DEV_APP_KEY "0ZRZ1DEV2APP3KEY")
set(ZH_DEV_DEBUG_APP_KEY "9ZRZ8DBG7APP6KEY")
set(ZH_DEV_PAYLOAD_KEY "zhDevPayloadK16!")
set(ZH_DEV_SEALED_KEY "A3LZEhA46xJDGzD5y2nEGyFNeNtNmGv55EitieIPrfv/Dpihs4bm2sTO/L8mn/ZdV4VNkw3VDaHfzo+1RrMnoTHG13VPdFLCuIwlcOsBHZHEfznRCSXfAJvkwNDSNPoSoEWbHW0x6OlHp6rQQjMFE4sr4RIysNPh46OFr/3bm30=")
set(ZH_DEV_COLLECT_HOST "127.0.0.1")

option(ZH_DEV_BUILD "Development build: the development keys and the loopback service are allowed in an optimised build" OFF)

set(ZH_PUBLISHER_NAME "${ZH_DEV_PUBLISHER_NAME}" CACHE STRING "Expected Authenticode signer display name")
set(ZH_APP_KEY "${ZH_DEV_APP_KEY}" CACHE STRING "Application key (16 digits and capital letters)")
set(ZH_DEBUG_APP_KEY "${ZH_DEV_DEBUG_APP_KEY}" CACHE STRING "Debug application key (16 digits and capital letters)")
set(ZH_PAYLOAD_KEY "${ZH_DEV_PAYLOAD_KEY}" CACHE STRING "AES-128 payload key, 16 printable ASCII characters (also the CBC IV)")
set(ZH_SEALED_KEY "${ZH_DEV_SEALED_KEY}" CACHE STRING "Sealed key text, 172 Base64 characters, sent as sor_key")
set(ZH_COLLECT_HOST "${ZH_DEV_COLLECT_HOST}" CACHE STRING "Host name of the collection service")
set(ZH_COLLECT_PORT "8081" CACHE STRING "TCP port of the collection service")

string(LENGTH "${ZH_PAYLOAD_KEY}" _len)
if(NOT _len EQUAL 16)
  message(FATAL_ERROR "ZH_PAYLOAD_KEY must be 16 characters")
endif()
string(LENGTH "${ZH_SEALED_KEY}" _len)
if(NOT _len EQUAL 172)
  message(FATAL_ERROR "ZH_SEALED_KEY must be 172 characters")
endif()
foreach(k ZH_APP_KEY ZH_DEBUG_APP_KEY)
  if(NOT "${${k}}" MATCHES "^[0-9A-Z][0-9A-Z][0-9A-Z][0-9A-Z][0-9A-Z][0-9A-Z][0-9A-Z][0-9A-Z][0-9A-Z][0-9A-Z][0-9A-Z][0-9A-Z][0-9A-Z][0-9A-Z][0-9A-Z][0-9A-Z]$")
    message(FATAL_ERROR "${k} must be 16 digits and capital letters")
  endif()
endforeach()

# Release guard: an optimised build that still carries a development value
# would ship keys everyone has, or report to the builder's own machine. Such a
# build must say it is a development build (the presets, the tests and the
# demo do); a release passes its own values with -D.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel|RelWithDebInfo)$" AND NOT ZH_DEV_BUILD)
  set(_dev_values)
  foreach(k PUBLISHER_NAME APP_KEY DEBUG_APP_KEY PAYLOAD_KEY SEALED_KEY COLLECT_HOST)
    if("${ZH_${k}}" STREQUAL "${ZH_DEV_${k}}")
      list(APPEND _dev_values ZH_${k})
    endif()
  endforeach()
  if(ZH_COLLECT_HOST MATCHES "^(127\\.[0-9.]+|localhost|::1|0\\.0\\.0\\.0)$")
    list(APPEND _dev_values ZH_COLLECT_HOST)
  endif()
  list(REMOVE_DUPLICATES _dev_values)
  if(_dev_values)
    list(JOIN _dev_values ", " _dev_text)
    message(FATAL_ERROR
      "Release build (${CMAKE_BUILD_TYPE}) with development settings: ${_dev_text}.\n"
      "Pass the release values with -D (ZH_PUBLISHER_NAME, ZH_APP_KEY, ZH_DEBUG_APP_KEY, "
      "ZH_PAYLOAD_KEY, ZH_SEALED_KEY, ZH_COLLECT_HOST), or configure with -DZH_DEV_BUILD=ON "
      "to mark this as a development build.")
  endif()
  # An address cannot move: a release reports to a name that can be pointed
  # elsewhere. The name is looked up once per run, within an upload's bound.
  if(ZH_COLLECT_HOST STREQUAL "" OR ZH_COLLECT_HOST MATCHES "^[0-9.]+$" OR ZH_COLLECT_HOST MATCHES ":")
    message(FATAL_ERROR
      "Release build (${CMAKE_BUILD_TYPE}) with ZH_COLLECT_HOST \"${ZH_COLLECT_HOST}\": the collection "
      "host must be a host name, not empty and not an IP address.")
  endif()
endif()

if(ZH_DEV_BUILD)
  set(ZH_DEV_BUILD_FLAG true)
else()
  set(ZH_DEV_BUILD_FLAG false)
endif()

set(ZH_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in" "${ZH_GENERATED_DIR}/build_settings.h" @ONLY)
