# The x64 twin, comenrol64.exe: the same sources configured with the x64 toolchain as a project of
# its own in build/x64. Its tool and bridge are copied beside this build's, and its tests join
# this build's run, so one ctest runs both.
include(ExternalProject)

set(TWIN_BINARY_DIR ${CMAKE_BINARY_DIR}/x64)
set(TWIN_TOOL ${TWIN_BINARY_DIR}/bin/comenrol64.exe)
set(TWIN_BRIDGE ${TWIN_BINARY_DIR}/bin/comenrol64_bridge.dll)
# As the x64 build sets them up for itself.
set(TWIN_SERVER_DIRECTORY ${TWIN_BINARY_DIR}/servers)
set(TWIN_WINE_PREFIX ${TWIN_BINARY_DIR}/wine-prefix)

ExternalProject_Add(comenrol_x64
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${TWIN_BINARY_DIR}
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-x86_64-w64-mingw32.cmake
        -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
        -DBUILD_TESTING=${BUILD_TESTING}
        -DCOMENROL_PACKAGE_ONLY=${COMENROL_PACKAGE_ONLY}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${TWIN_TOOL} ${TWIN_BRIDGE})

add_custom_target(comenrol64 ALL
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TWIN_TOOL} ${TWIN_BRIDGE}
        ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    BYPRODUCTS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/comenrol64.exe
        ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/comenrol64_bridge.dll
    VERBATIM)
add_dependencies(comenrol64 comenrol_x64)

if(BUILD_TESTING)
    set(twin_tests ${CMAKE_BINARY_DIR}/twin_tests.cmake)
    file(CONFIGURE OUTPUT ${twin_tests} CONTENT "subdirs(\"${TWIN_BINARY_DIR}\")\n")
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${twin_tests})
endif()
