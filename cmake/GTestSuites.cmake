# One ctest test per gtest suite: each suite runs in one process (a whole
# program per test would lose the names; a process per test spends most of
# its time starting). The suites are listed when ctest runs, so the list
# follows the program without a new configure.
#
# lc_add_gtest_suites(target [ENVIRONMENT var=value ...])
function(lc_add_gtest_suites target)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  string(REGEX REPLACE "^test_" "" prefix "${target}")
  file(GENERATE OUTPUT "${script}" CONTENT "
set(program \"$<TARGET_FILE:${target}>\")
set(environment \"${ARG_ENVIRONMENT}\")
if(NOT EXISTS \"\${program}\")
  add_test(\"${prefix}:NOT_BUILT\" \"\${program}\")
  return()
endif()
execute_process(COMMAND \"\${program}\" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  add_test(\"${prefix}:LISTING_FAILED\" \"\${program}\" --gtest_list_tests)
  return()
endif()
string(REPLACE \"\\n\" \";\" lines \"\${listing}\")
foreach(line IN LISTS lines)
  if(line MATCHES \"^([^ #][^ ]*)\\\\.\")
    set(suite \"\${CMAKE_MATCH_1}\")
    add_test(\"${prefix}:\${suite}\" \"\${program}\" \"--gtest_filter=\${suite}.*\")
    set_tests_properties(\"${prefix}:\${suite}\" PROPERTIES ENVIRONMENT \"\${environment}\")
  endif()
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
