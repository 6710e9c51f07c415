# The release package: comenrol-<version>-win32.zip, flat, holding the tool, the runtime DLLs it
# loads at start, README.md and LICENSE. Only the "release" component goes in, so install rules
# that other parts of the build add (tests, samples, libraries) stay out of it.
install(TARGETS comenrol RUNTIME DESTINATION . COMPONENT release)
install(FILES ${RUNTIME_LIBRARIES} DESTINATION . COMPONENT release)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION . COMPONENT release)

# The toolchain's runtime DLLs come with their debug information, nine tenths of their size.
# A stripping install (cpack, cmake --install --strip) strips their copies as it strips the tool;
# their exports and unwind tables stay.
set(runtime_library_copies)
foreach(library IN LISTS RUNTIME_LIBRARIES)
    get_filename_component(name "${library}" NAME)
    list(APPEND runtime_library_copies "${name}")
endforeach()
set(strip_runtime_libraries [[
if(CMAKE_INSTALL_DO_STRIP)
    foreach(name IN ITEMS @runtime_library_copies@)
        set(copy "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${name}")
        execute_process(COMMAND "@CMAKE_STRIP@" --strip-unneeded "${copy}" RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "cannot strip ${copy}")
        endif()
    endforeach()
endif()
]])
string(CONFIGURE "${strip_runtime_libraries}" strip_runtime_libraries @ONLY)
install(CODE "${strip_runtime_libraries}" COMPONENT release)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};release;/")
set(CPACK_STRIP_FILES ON)
include(CPack)
