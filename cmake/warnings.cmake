# Warnings are errors in every build; third-party code is compiled with -w.
add_compile_options(-Wall -Wextra -Werror)
if(ZH_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZH_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(WIN32)
  # The DLL ships in every installer: keep only what is used. GCC 12's -Oz
  # (size before speed, beyond -Os) takes 7.7 KB off the x86 DLL.
  foreach(lang C CXX)
    string(REPLACE "-Os" "-Oz" CMAKE_${lang}_FLAGS_MINSIZEREL "${CMAKE_${lang}_FLAGS_MINSIZEREL}")
  endforeach()
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--gc-sections)
  # ld keeps every function that has unwind entries; this wrapper lets
  # --gc-sections drop the dead ones too (see the script).
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  foreach(lang C CXX)
    set(CMAKE_${lang}_LINKER_LAUNCHER "${Python3_EXECUTABLE};${CMAKE_SOURCE_DIR}/cmake/link_unwind_gc.py")
  endforeach()
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endif()
# GCC 12 at -O3 reports std::string assignments from short literals as
# overlapping copies (GCC bug 105329), e.g. map["key"] = "0": a false alarm.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<CONFIG:Release>:-Wno-restrict>)
endif()
