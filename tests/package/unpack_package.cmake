# Builds the release package with cpack into OUTPUT_DIR, unpacks it into an empty UNPACK_DIR
# and checks that the archive holds exactly the expected entries.
#
# cmake -DCPACK_COMMAND=... -DCPACK_CONFIG=... -DOUTPUT_DIR=... -DUNPACK_DIR=...
#       -DPACKAGE_FILE=... -DEXPECTED_ENTRIES=a;b;... -DSOURCE_DIR=... -P unpack_package.cmake

foreach(variable CPACK_COMMAND CPACK_CONFIG OUTPUT_DIR UNPACK_DIR PACKAGE_FILE EXPECTED_ENTRIES
        SOURCE_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} not given")
    endif()
endforeach()

# A package or folder left from an earlier run must not stand in for this one.
file(REMOVE_RECURSE "${OUTPUT_DIR}" "${UNPACK_DIR}")
file(MAKE_DIRECTORY "${OUTPUT_DIR}" "${UNPACK_DIR}")

execute_process(
    COMMAND "${CPACK_COMMAND}" --config "${CPACK_CONFIG}" -B "${OUTPUT_DIR}"
    RESULT_VARIABLE cpack_result
    OUTPUT_VARIABLE cpack_output
    ERROR_VARIABLE cpack_output)
if(NOT cpack_result EQUAL 0)
    message(FATAL_ERROR "cpack failed (${cpack_result}):\n${cpack_output}")
endif()

set(package "${OUTPUT_DIR}/${PACKAGE_FILE}")
if(NOT EXISTS "${package}")
    file(GLOB made RELATIVE "${OUTPUT_DIR}" "${OUTPUT_DIR}/*.zip")
    message(FATAL_ERROR "cpack made no ${PACKAGE_FILE}; it made: ${made}\n${cpack_output}")
endif()

execute_process(
    COMMAND "${CMAKE_COMMAND}" -E tar tf "${package}"
    RESULT_VARIABLE list_result
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE list_error)
if(NOT list_result EQUAL 0)
    message(FATAL_ERROR "cannot list ${package}: ${list_error}")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
list(SORT entries)
set(expected ${EXPECTED_ENTRIES})
list(SORT expected)
if(NOT entries STREQUAL expected)
    string(REPLACE ";" "\n  " entries_text "${entries}")
    string(REPLACE ";" "\n  " expected_text "${expected}")
    message(FATAL_ERROR
        "${PACKAGE_FILE} holds:\n  ${entries_text}\nbut should hold exactly:\n  ${expected_text}")
endif()

execute_process(
    COMMAND "${CMAKE_COMMAND}" -E tar xf "${package}"
    WORKING_DIRECTORY "${UNPACK_DIR}"
    RESULT_VARIABLE unpack_result
    ERROR_VARIABLE unpack_error)
if(NOT unpack_result EQUAL 0)
    message(FATAL_ERROR "cannot unpack ${package}: ${unpack_error}")
endif()

foreach(document README.md LICENSE)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCE_DIR}/${document}"
            "${UNPACK_DIR}/${document}"
        RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        message(FATAL_ERROR "${document} in the package differs from ${SOURCE_DIR}/${document}")
    endif()
endforeach()
