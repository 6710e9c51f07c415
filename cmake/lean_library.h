// Forced into every source of the tool. libstdc++ declares its string classes as instantiated
// in the library, so a program that calls one member gets the library's object file with all of
// them; with the declarations off, each program instantiates only the members it calls.
#include <bits/c++config.h>
#undef _GLIBCXX_EXTERN_TEMPLATE
#define _GLIBCXX_EXTERN_TEMPLATE 0
