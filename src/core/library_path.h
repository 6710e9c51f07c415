#pragma once

#include <string_view>

// A path the loader takes as it stands, whatever the current folder: a drive letter with a
// backslash after its colon (C:\Viewer\viewer.dll), or a UNC path (\\server\share\viewer.dll,
// \\?\C:\viewer.dll). A bare name, a relative path and one rooted on the current drive are not.
bool IsAbsoluteLibraryPath(std::string_view path);
