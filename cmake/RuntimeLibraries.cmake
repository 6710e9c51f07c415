# Servers built with this toolchain, the samples and the test fixtures, use the shared C++ runtime
# as real servers do. They and the runtime DLLs live in a folder of their own: beside a tool, the
# runtime DLLs would be found first for every server's imports, whatever copy it ships.
set(SERVER_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/servers)
if(COMENROL_X64)
    set(RUNTIME_LIBRARY_NAMES libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
else()
    set(RUNTIME_LIBRARY_NAMES libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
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

# Puts a server, or a program that uses the shared runtime, beside the runtime DLLs.
function(place_with_servers target)
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${SERVER_OUTPUT_DIRECTORY}
        LIBRARY_OUTPUT_DIRECTORY ${SERVER_OUTPUT_DIRECTORY})
    add_dependencies(${target} runtime_libraries)
endfunction()
