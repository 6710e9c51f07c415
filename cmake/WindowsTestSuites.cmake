# Turns a GoogleTest program into one CTest test per test suite. Each case of its own would start
# the program under Wine once more: for the 1,100 cases of the unit programs that start cost more
# than the cases themselves, most of all on a machine of two cores.
#
# add_test_suites(TARGET target PREFIX prefix EMULATOR emulator... PROPERTIES property value...)
# A test is named PREFIX, the program's name, a dot and the suite's (x64.unit_tests.PeImage):
# two programs may each have a suite of one name.
# Each property's value is one item: a list of fixtures would not survive the way to ctest.
# The suites are listed when ctest starts, from the program as built, as gtest_discover_tests'
# PRE_TEST mode does; they are listed again only after the program or this listing has changed.
function(add_test_suites)
    cmake_parse_arguments(PARSE_ARGV 0 suites "" "TARGET;PREFIX" "EMULATOR;PROPERTIES")
    set(target ${suites_TARGET})
    set(listed ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT
"set(executable \"$<TARGET_FILE:${target}>\")
set(listed \"${listed}\")
if(NOT EXISTS \"\${listed}\" OR \"\${executable}\" IS_NEWER_THAN \"\${listed}\"
        OR \"\${CMAKE_CURRENT_LIST_FILE}\" IS_NEWER_THAN \"\${listed}\")
    execute_process(COMMAND \"${CMAKE_COMMAND}\"
        \"-DEXECUTABLE=\${executable}\"
        \"-DEMULATOR=${suites_EMULATOR}\"
        \"-DPREFIX=${suites_PREFIX}${target}.\"
        \"-DPROPERTIES=${suites_PROPERTIES}\"
        \"-DWORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}\"
        \"-DOUTPUT=\${listed}\"
        -P \"${PROJECT_SOURCE_DIR}/cmake/list_test_suites.cmake\"
        RESULT_VARIABLE result)
endif()
if(EXISTS \"\${listed}\")
    include(\"\${listed}\")
else()
    # Run again as a test, so that the failure to list shows, with what the program printed.
    add_test(${suites_PREFIX}${target}.NOT_LISTED ${suites_EMULATOR} \"\${executable}\" --gtest_list_tests)
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
