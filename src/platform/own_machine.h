#pragma once

// The architecture this tool is built for, as a PE header names it.

#include <windows.h>

#if defined(_WIN64)
constexpr WORD OwnMachine = IMAGE_FILE_MACHINE_AMD64;
#else
constexpr WORD OwnMachine = IMAGE_FILE_MACHINE_I386;
#endif
