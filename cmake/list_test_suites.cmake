# Run by ctest before the tests (see WindowsTestSuites.cmake): lists the suites of one GoogleTest
# program and writes a test for each into OUTPUT, which is written only when the listing worked.
#   -DEXECUTABLE= -DEMULATOR= -DPREFIX= -DPROPERTIES= -DWORKING_DIRECTORY= -DOUTPUT=
file(REMOVE "${OUTPUT}")
# Starting Wine on a busy machine of two cores can take a minute; a listing takes a second.
execute_process(COMMAND ${EMULATOR} "${EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${WORKING_DIRECTORY}"
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 300)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests: ${result}\n${listing}${errors}")
endif()

# A suite's line ends with a dot; its cases follow, indented.
string(REPLACE "\r" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
        set(suite ${CMAKE_MATCH_1})
        list(APPEND suites ${suite})
        set(cases_${suite} 0)
    elseif(line MATCHES "^  [^ ]" AND DEFINED suite)
        math(EXPR cases_${suite} "${cases_${suite}} + 1")
    endif()
endforeach()
if(NOT suites)
    message(FATAL_ERROR "${EXECUTABLE} lists no test suite:\n${listing}")
endif()

set(content "")
foreach(suite IN LISTS suites)
    set(name "${PREFIX}${suite}")
    set(command)
    foreach(part IN LISTS EMULATOR ITEMS "${EXECUTABLE}" "--gtest_filter=${suite}.*")
        string(APPEND command " [==[${part}]==]")
    endforeach()
    # A limit for the suite as a whole, as each case had one of its own before.
    math(EXPR timeout "120 + 20 * ${cases_${suite}}")
    set(properties " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] TIMEOUT ${timeout}")
    foreach(item IN LISTS PROPERTIES)
        string(APPEND properties " [==[${item}]==]")
    endforeach()
    string(APPEND content "add_test([==[${name}]==]${command})\n"
        "set_tests_properties([==[${name}]==] PROPERTIES${properties})\n")
endforeach()
file(WRITE "${OUTPUT}" "${content}")
