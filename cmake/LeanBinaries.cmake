# What the tool's own code is compiled with, so that only what it uses goes into comenrol.exe:
# optimised for size (the work is the server's and the loader's, not the tool's: bench/run
# measures it), and the C++ library's string members instantiated as used (see lean_library.h).
# The faults of the C++ runtime that would bring in the rest are defined in guard/runtime_faults.
add_compile_options(
    $<$<AND:$<CONFIG:Release>,$<COMPILE_LANGUAGE:CXX>>:-Os>
    $<$<COMPILE_LANGUAGE:CXX>:-include${CMAKE_CURRENT_LIST_DIR}/lean_library.h>)
