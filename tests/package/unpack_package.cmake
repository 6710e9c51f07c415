# Makes the release package with the build's package script into OUTPUT_DIR, unpacks it into an
# empty UNPACK_DIR and checks it as a user who unpacks it sees it: exactly the expected entries,
# the build's own tools and bridges, the source tree's README, pages and LICENSE, every relative
# link of a page leading to a file of the package, and, for a git checkout, the commit's time.
#
# cmake -DPACKAGE_SCRIPT=... -DOUTPUT_DIR=... -DUNPACK_DIR=... -DPACKAGE_FILE=...
#       -DEXPECTED_ENTRIES=a;b;... -DSOURCE_DIR=... -DBINARY_DIR=... -P unpack_package.cmake

foreach(variable PACKAGE_SCRIPT OUTPUT_DIR UNPACK_DIR PACKAGE_FILE EXPECTED_ENTRIES SOURCE_DIR
        BINARY_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} not given")
    endif()
endforeach()

# A package or folder left from an earlier run must not stand in for this one.
file(REMOVE_RECURSE "${OUTPUT_DIR}" "${UNPACK_DIR}")
file(MAKE_DIRECTORY "${OUTPUT_DIR}" "${UNPACK_DIR}")

execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT_DIR=${OUTPUT_DIR}" -P "${PACKAGE_SCRIPT}"
    RESULT_VARIABLE package_result
    OUTPUT_VARIABLE package_output
    ERROR_VARIABLE package_output)
if(NOT package_result EQUAL 0)
    message(FATAL_ERROR "making the package failed (${package_result}):\n${package_output}")
endif()

set(package "${OUTPUT_DIR}/${PACKAGE_FILE}")
if(NOT EXISTS "${package}")
    file(GLOB made RELATIVE "${OUTPUT_DIR}" "${OUTPUT_DIR}/*")
    message(FATAL_ERROR "no ${PACKAGE_FILE} was made; there is: ${made}\n${package_output}")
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

# A ZIP's times are local times; read in UTC, as the package writes them.
set(ENV{TZ} UTC)
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E tar xf "${package}"
    WORKING_DIRECTORY "${UNPACK_DIR}"
    RESULT_VARIABLE unpack_result
    ERROR_VARIABLE unpack_error)
if(NOT unpack_result EQUAL 0)
    message(FATAL_ERROR "cannot unpack ${package}: ${unpack_error}")
endif()

# The tools as built, so that a user can compare them with a build of their own; the documents as
# in the source tree.
foreach(entry IN LISTS entries)
    if(entry MATCHES "\\.(exe|dll)$")
        set(original "${BINARY_DIR}/${entry}")
    else()
        set(original "${SOURCE_DIR}/${entry}")
    endif()
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E compare_files "${original}" "${UNPACK_DIR}/${entry}"
        RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        message(FATAL_ERROR "${entry} in the package differs from ${original}")
    endif()
endforeach()

set(broken)
foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "\\.md$")
        continue()
    endif()
    file(READ "${UNPACK_DIR}/${entry}" text)
    # Without its bracket, which would keep a CMake list from splitting.
    string(REPLACE "](" "<link>(" text "${text}")
    string(REGEX MATCHALL "<link>\\([^) \t\n]+\\)" links "${text}")
    get_filename_component(folder "${UNPACK_DIR}/${entry}" DIRECTORY)
    foreach(link IN LISTS links)
        string(REGEX REPLACE "^<link>\\(([^#)]*).*\\)$" "\\1" target "${link}")
        if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH target BASE_DIRECTORY "${folder}" NORMALIZE)
        cmake_path(IS_PREFIX UNPACK_DIR "${target}" NORMALIZE inside)
        if(NOT inside OR NOT EXISTS "${target}" OR IS_DIRECTORY "${target}")
            string(REGEX REPLACE "^<link>\\((.*)\\)$" "\\1" link "${link}")
            list(APPEND broken "${entry}: ${link}")
        endif()
    endforeach()
endforeach()
if(broken)
    string(REPLACE ";" "\n  " broken_text "${broken}")
    message(FATAL_ERROR "links that lead nowhere in the unpacked package:\n  ${broken_text}")
endif()

# Every entry carries the time of the commit it was made from, to the two seconds a ZIP's time
# tells apart.
if(EXISTS "${SOURCE_DIR}/.git" AND NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(
        COMMAND git -C "${SOURCE_DIR}" log -1 --format=%ct
        RESULT_VARIABLE git_result
        OUTPUT_VARIABLE commit_time
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT git_result EQUAL 0)
        message(FATAL_ERROR "cannot read the time of the commit in ${SOURCE_DIR}")
    endif()
    foreach(entry IN LISTS entries)
        file(TIMESTAMP "${UNPACK_DIR}/${entry}" entry_time "%s" UTC)
        math(EXPR difference "${entry_time} - ${commit_time}")
        if(difference LESS -1 OR difference GREATER 1)
            message(FATAL_ERROR "${entry} in the package carries the time ${entry_time}, not the "
                "time of the commit, ${commit_time}")
        endif()
    endforeach()
endif()
