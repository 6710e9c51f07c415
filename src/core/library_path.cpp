/*
 * Tells an absolute path by its first characters alone; a slash is not taken for a backslash, so
 * C:/Viewer fails.
 */
#include "core/library_path.h"

bool IsAbsoluteLibraryPath(std::string_view path) {
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        return true;
    }
    const bool driveLetter = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') ||
                                                  (path[0] >= 'a' && path[0] <= 'z'));
    return driveLetter && path[1] == ':' && path[2] == '\\';
}
