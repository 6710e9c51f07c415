#pragma once

#include <string>

// The running comenrol executable's full path.
std::wstring ToolExecutable();

// The folder that holds the running comenrol executable, without a trailing backslash; the
// tool's companion files are found there by full path, never through the loader's search.
std::wstring ToolDirectory();
