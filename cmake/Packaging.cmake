# The release package: comenrol-<version>-windows.zip, flat, holding both tools, each with its C++
# exception bridge, README.md and LICENSE, and no runtime DLL. Only the "release" component goes in, so
# install rules that other parts of the build add (tests, samples, libraries) stay out of it.
install(TARGETS comenrol RUNTIME DESTINATION . COMPONENT release)
install(TARGETS comenrol_bridge LIBRARY DESTINATION . COMPONENT release)
install(PROGRAMS ${TWIN_TOOL} ${TWIN_BRIDGE} DESTINATION . COMPONENT release)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION . COMPONENT release)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};release;/")
set(CPACK_STRIP_FILES ON)
include(CPack)
