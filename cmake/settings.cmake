# Build settings: keys, names and endpoints that belong to a deployment, never
# to the code. The defaults are development values shared with the local
# collection service under tools/; a release build passes its own with -D.
set(ZH_PUBLISHER_NAME "Ruzavor Development Publisher" CACHE STRING "Expected Authenticode signer display name")
set(ZH_APP_KEY "0ZRZ1DEV2APP3KEY" CACHE STRING "Application key (16 digits and capital letters)")
set(ZH_DEBUG_APP_KEY "9ZRZ8DBG7APP6KEY" CACHE STRING "Debug application key (16 digits and capital letters)")
set(ZH_PAYLOAD_KEY "zhDevPayloadK16!" CACHE STRING "AES-128 payload key, 16 printable ASCII characters (also the CBC IV)")
set(ZH_SEALED_KEY "A3LZEhA46xJDGzD5y2nEGyFNeNtNmGv55EitieIPrfv/Dpihs4bm2sTO/L8mn/ZdV4VNkw3VDaHfzo+1RrMnoTHG13VPdFLCuIwlcOsBHZHEfznRCSXfAJvkwNDSNPoSoEWbHW0x6OlHp6rQQjMFE4sr4RIysNPh46OFr/3bm30=" CACHE STRING "Sealed key text, 172 Base64 characters, sent as sor_key")
set(ZH_COLLECT_HOST "127.0.0.1" CACHE STRING "Host name of the collection service")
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

set(ZH_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in" "${ZH_GENERATED_DIR}/build_settings.h" @ONLY)
