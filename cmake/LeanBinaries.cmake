# What the tool's own code is compiled with, so that only what it uses goes into comenrol.exe:
# optimised for size (the time is the loader's and the server's, not the tool's: bench/run
# measures it), and with the settings of lean_library.h forced in. The C++ runtime's faults,
# whose own versions would bring in much of the rest, are defined in guard/runtime_faults.cpp.
add_compile_options(
    $<$<AND:$<CONFIG:Release>,$<COMPILE_LANGUAGE:CXX>>:-Os>
    $<$<COMPILE_LANGUAGE:CXX>:-include${CMAKE_CURRENT_LIST_DIR}/lean_library.h>)
