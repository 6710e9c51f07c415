# Builds what the release package holds twice, each from a copy of the sources of its own, and
# checks that both tools, both bridges and the ZIP come out byte for byte the same. The two builds
# run one after the other, so their clocks differ by the length of a build, and they differ in
# what else a build could take in: the folders' names and lengths, the times of the source files,
# and the time zone.
#
# cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DBUILD_TYPE=... -DJOBS=...
#       -DPACKAGE_FILE=... -P reproducible_package.cmake

foreach(variable SOURCE_DIR WORK_DIR GENERATOR BUILD_TYPE JOBS PACKAGE_FILE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} not given")
    endif()
endforeach()

# What a build of the package alone reads; a copy outside git, so both take the same fixed time.
set(source_entries CMakeLists.txt LICENSE README.md cmake docs src)
set(compared bin/comenrol.exe bin/comenrol_bridge.dll bin/comenrol64.exe bin/comenrol64_bridge.dll
    ${PACKAGE_FILE})

function(run)
    execute_process(COMMAND ${ARGN}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command} failed (${result}):\n${output}")
    endif()
endfunction()

# build_package(folder time-zone [time of the source files])
function(build_package folder time_zone)
    set(source "${folder}/source")
    set(build "${folder}/build")
    foreach(entry IN LISTS source_entries)
        file(COPY "${SOURCE_DIR}/${entry}" DESTINATION "${source}")
    endforeach()
    if(ARGC GREATER 2)
        file(GLOB_RECURSE files "${source}/*")
        run(touch -d "${ARGV2}" -- ${files})
    endif()
    set(ENV{TZ} "${time_zone}")
    run("${CMAKE_COMMAND}" -S "${source}" -B "${build}" -G "${GENERATOR}"
        "-DCMAKE_TOOLCHAIN_FILE=${source}/cmake/toolchain-i686-w64-mingw32.cmake"
        "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" -DBUILD_TESTING=OFF -DCOMENROL_PACKAGE_ONLY=ON)
    run("${CMAKE_COMMAND}" --build "${build}" --target package --parallel "${JOBS}")
endfunction()

set(first "${WORK_DIR}/first")
set(second "${WORK_DIR}/the-second-build-in-a-longer-folder")
file(REMOVE_RECURSE "${WORK_DIR}")
build_package("${first}" UTC)
build_package("${second}" JST-9 "2001-02-03 04:05:06")

set(differing)
foreach(file IN LISTS compared)
    file(SHA256 "${first}/build/${file}" checksum)
    message(STATUS "${file}: SHA-256 ${checksum}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
        "${first}/build/${file}" "${second}/build/${file}"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        file(SHA256 "${second}/build/${file}" checksum)
        message(STATUS "${file} of the second build: SHA-256 ${checksum}")
        list(APPEND differing "${file}")
    endif()
endforeach()
if(differing)
    list(JOIN differing ", " differing)
    message(FATAL_ERROR "two builds of the same sources differ in ${differing}; both builds are "
        "kept in ${WORK_DIR}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
