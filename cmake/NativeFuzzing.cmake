# The fuzz targets of the units that need no Windows: tests/fuzz built natively with clang as a
# project of its own in build/fuzz. Its tests, each target over its committed corpus, join this
# build's run.
include(ExternalProject)

set(FUZZ_BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz)

ExternalProject_Add(comenrol_fuzz
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz
    BINARY_DIR ${FUZZ_BINARY_DIR}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=clang++
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")

set(fuzz_tests ${CMAKE_BINARY_DIR}/fuzz_tests.cmake)
file(CONFIGURE OUTPUT ${fuzz_tests} CONTENT "subdirs(\"${FUZZ_BINARY_DIR}\")\n")
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${fuzz_tests})
