# nsis/cases/<name>/: one acceptance case, an installer (case.nsi) built with
# makensis and run silently under Wine; what it observed is compared with
# `expected` (see nsis/run.sh for the other fixed file names).
file(GLOB ZH_NSIS_TESTS CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/cases/*/case.nsi")
foreach(nsi IN LISTS ZH_NSIS_TESTS)
  get_filename_component(case_dir "${nsi}" DIRECTORY)
  get_filename_component(name "${case_dir}" NAME)
  add_test(NAME nsis_${name} COMMAND "${CMAKE_CURRENT_LIST_DIR}/run.sh" "${name}" "${CMAKE_BINARY_DIR}")
  set_tests_properties(nsis_${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
  # `lock` lists shared machine state the case changes (one name a line):
  # cases naming the same lock never run at the same time.
  if(EXISTS "${case_dir}/lock")
    file(STRINGS "${case_dir}/lock" locks)
    set_property(TEST nsis_${name} APPEND PROPERTY RESOURCE_LOCK ${locks})
  endif()
endforeach()

