// Forced into every source of the tool, after the C++ library's configuration and before any
// other header.
#include <bits/c++config.h>

// libstdc++ declares its string classes as instantiated in the library, so a program that calls
// one member gets the library's object file with all of them; with the declarations off, each
// program instantiates only the members it calls.
#undef _GLIBCXX_EXTERN_TEMPLATE
#define _GLIBCXX_EXTERN_TEMPLATE 0

// libstdc++ turns on MinGW's own printf, which brings its floating-point formatting along; the
// tool formats only text and integers, which msvcrt.dll, imported anyway, formats as well.
#undef __USE_MINGW_ANSI_STDIO
#define __USE_MINGW_ANSI_STDIO 0
