#pragma once

#include <string>

// The directory holding this test program, without a trailing backslash: the build puts
// comenrol.exe, its runtime libraries and the fixture servers there too.
std::string ProgramDirectory();
