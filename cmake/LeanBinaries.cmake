# What the tool's own code is compiled with, so that only what it uses goes into comenrol.exe:
# optimised for size (the time is the loader's and the server's, not the tool's: bench/run
# measures it), each function and datum in a section of its own for the link to drop what
# nothing calls, and with the settings of lean_library.h forced in. The C++ runtime's faults,
# whose own versions would bring in much of the rest, are defined in guard/runtime_faults.cpp.
# The tool's function-local statics are first reached on its main thread (its worker threads
# call nothing that has one), so their initialisation needs no lock, which would bring in the
# threads library.
# No C++ exceptions: the tool's failures travel as values and its faults end in the report where
# they happen, so neither landing pads nor the unwinder and its threads library are needed (the
# bridge, which catches a server's exceptions, turns them back on). x86 then needs no unwind
# tables either: its structured exceptions go by the FS:[0] chain. On x64 they stay, since Windows
# finds every handler through them, the guard's and the unhandled-fault filter's included. Nor
# run-time type information, which nothing asks for without exceptions.
add_compile_options(
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>
    $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>
    $<$<NOT:$<BOOL:${COMENROL_X64}>>:-fno-asynchronous-unwind-tables>
    $<$<AND:$<CONFIG:Release>,$<COMPILE_LANGUAGE:CXX>>:-Os>
    $<$<CONFIG:Release>:-ffunction-sections>
    $<$<CONFIG:Release>:-fdata-sections>
    $<$<COMPILE_LANGUAGE:CXX>:-fno-threadsafe-statics>
    -fno-ident
    $<$<COMPILE_LANGUAGE:CXX>:-include${CMAKE_CURRENT_LIST_DIR}/lean_library.h>)
