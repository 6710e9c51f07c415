# Makes the release package, the ZIP of the build's "release" component, so that every build of
# one commit gives the same bytes whatever its folder, clock, time zone or user: the entries sorted
# by name, each with one time and the permissions the install rules give, and no extra fields
# (those would hold the owner and the access and change times of each staged file).
#
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPACKAGE_FILE=... -DOUTPUT_DIR=... -P make_package.cmake
# (the build writes these settings into its package.cmake)

foreach(variable BUILD_DIR SOURCE_DIR PACKAGE_FILE OUTPUT_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} not given")
    endif()
endforeach()

# The time of every entry: SOURCE_DATE_EPOCH when the caller sets it, else the time of the commit
# the sources are a checkout of, else 1980-01-01, the earliest time a ZIP holds.
function(package_time result)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(time "$ENV{SOURCE_DATE_EPOCH}")
    elseif(EXISTS "${SOURCE_DIR}/.git")
        find_program(git_command git)
        execute_process(
            COMMAND "${git_command}" -C "${SOURCE_DIR}" log -1 --format=%ct
            RESULT_VARIABLE git_result
            OUTPUT_VARIABLE time
            ERROR_VARIABLE git_error
            OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT git_result EQUAL 0)
            message(FATAL_ERROR "cannot read the time of the commit in ${SOURCE_DIR} "
                "(${git_result}): ${git_error}")
        endif()
    else()
        set(time 315532800)
    endif()
    if(NOT time MATCHES "^[0-9]+$")
        message(FATAL_ERROR "the package time '${time}' is not a count of seconds since 1970")
    endif()
    set(${result} ${time} PARENT_SCOPE)
endfunction()

# run(IN folder [INPUT file] COMMAND ...): a step that must work.
function(run)
    cmake_parse_arguments(PARSE_ARGV 0 step "" "IN;INPUT" "COMMAND")
    set(input)
    if(step_INPUT)
        set(input INPUT_FILE "${step_INPUT}")
    endif()
    execute_process(COMMAND ${step_COMMAND}
        WORKING_DIRECTORY "${step_IN}"
        ${input}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        list(JOIN step_COMMAND " " command)
        message(FATAL_ERROR "${command} failed (${result}):\n${output}")
    endif()
endfunction()

find_program(zip_command zip)
find_program(advzip_command advzip)
if(NOT zip_command OR NOT advzip_command)
    message(FATAL_ERROR
        "the package needs Info-ZIP's zip and advancecomp's advzip (scripts/setup installs them)")
endif()
package_time(time)

set(package "${OUTPUT_DIR}/${PACKAGE_FILE}")
set(stage "${OUTPUT_DIR}/package-staging")
set(entry_list "${OUTPUT_DIR}/package-entries.txt")
# zip adds to an archive that is there already.
file(REMOVE_RECURSE "${package}" "${stage}" "${entry_list}")

file(MAKE_DIRECTORY "${stage}")
run(IN "${stage}"
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component release --prefix "${stage}")
file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
list(SORT entries)
string(REPLACE ";" "\n" entry_lines "${entries}")
file(WRITE "${entry_list}" "${entry_lines}\n")

run(IN "${stage}" COMMAND touch -d "@${time}" -- ${entries})
# A ZIP's times are in the local time of whoever makes it; the package's are in UTC.
set(ENV{TZ} UTC)
run(IN "${stage}" INPUT "${entry_list}" COMMAND "${zip_command}" -q -X -D -9 "${package}" -@)
# Every entry deflated again by zopfli's search, about 4 % smaller: still plain deflate, which
# every unzip reads, and the same bytes for the same input. Names, times and order stay.
run(IN "${OUTPUT_DIR}" COMMAND "${advzip_command}" -q -z -4 "${package}")

file(REMOVE_RECURSE "${stage}" "${entry_list}")
