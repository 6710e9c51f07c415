# The release package: comenrol-<version>-windows.zip, holding both tools, each with its C++
# exception bridge, the README with the pages it links to at their places in the tree, and the
# LICENSE; no runtime DLL. Only the "release" component goes in, so install rules that other parts
# of the build add (tests, samples, libraries) stay out of it.
install(TARGETS comenrol RUNTIME DESTINATION . COMPONENT release)
install(TARGETS comenrol_bridge LIBRARY DESTINATION . COMPONENT release)
install(PROGRAMS ${TWIN_TOOL} ${TWIN_BRIDGE} DESTINATION . COMPONENT release)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION . COMPONENT release)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION . COMPONENT release
    FILES_MATCHING PATTERN "*.md")
install(FILES ${PROJECT_SOURCE_DIR}/src/README.md DESTINATION src COMPONENT release)

# cpack's ZIP carries each file's access and change times and its owner, so the package is made by
# a script of its own (cmake/make_package.cmake). This build's settings for it are written once,
# so that the package target, its tests and the bench make the one same package:
# cmake [-DOUTPUT_DIR=...] -P package.cmake (by default into this build's folder).
set(PACKAGE_SCRIPT ${CMAKE_BINARY_DIR}/package.cmake)
file(CONFIGURE OUTPUT ${PACKAGE_SCRIPT} @ONLY CONTENT [[
set(BUILD_DIR "@CMAKE_BINARY_DIR@")
set(SOURCE_DIR "@PROJECT_SOURCE_DIR@")
set(PACKAGE_FILE "@PROJECT_NAME@-@PROJECT_VERSION@-windows.zip")
if(NOT DEFINED OUTPUT_DIR)
    set(OUTPUT_DIR "${BUILD_DIR}")
endif()
include("@PROJECT_SOURCE_DIR@/cmake/make_package.cmake")
]])

add_custom_target(package
    COMMAND ${CMAKE_COMMAND} -P ${PACKAGE_SCRIPT}
    COMMENT "Making ${PROJECT_NAME}-${PROJECT_VERSION}-windows.zip"
    VERBATIM)
add_dependencies(package comenrol comenrol_bridge comenrol64)
