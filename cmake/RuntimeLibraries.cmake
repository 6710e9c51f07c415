# The tool and the servers built with this toolchain share one C++ runtime, so a C++ exception
# can cross from a server into the tool. Those DLLs must stand beside every program that uses them.
# The x64 tool is linked on its own, so there they serve only the servers built here, and stand
# with those in a folder of their own, never beside a tool.
if(COMENROL_X64)
    set(RUNTIME_LIBRARY_NAMES libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
    set(SERVER_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/servers)
else()
    set(RUNTIME_LIBRARY_NAMES libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
    set(SERVER_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endif()

set(RUNTIME_LIBRARIES)
foreach(name IN LISTS RUNTIME_LIBRARY_NAMES)
    execute_process(
        COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
        OUTPUT_VARIABLE location
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${location}" OR NOT EXISTS "${location}")
        message(FATAL_ERROR "runtime library ${name} not found beside ${CMAKE_CXX_COMPILER}")
    endif()
    list(APPEND RUNTIME_LIBRARIES "${location}")
endforeach()

set(copied_runtime_libraries)
foreach(library IN LISTS RUNTIME_LIBRARIES)
    get_filename_component(name "${library}" NAME)
    set(copy "${SERVER_OUTPUT_DIRECTORY}/${name}")
    add_custom_command(
        OUTPUT "${copy}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${library}" "${copy}"
        DEPENDS "${library}"
        VERBATIM)
    list(APPEND copied_runtime_libraries "${copy}")
endforeach()
add_custom_target(runtime_libraries ALL DEPENDS ${copied_runtime_libraries})
