/*
 * Checks which library paths count as absolute: a drive letter followed by a colon and a
 * backslash, or a path that starts with two backslashes.
 */
#include "core/library_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The generic lambda takes the info of a suite whose parameter has a name. GoogleTest wants these
// names unique and made of letters, digits and underscores.
constexpr auto CaseName = [](const auto& info) { return std::string(info.param.name); };

struct PathCase {
    const char* name;
    const char* path;
    bool absolute;
};

class LibraryPath : public testing::TestWithParam<PathCase> {};

// Only an absolute path gets the altered search; for any other the loader leaves it undefined.
TEST_P(LibraryPath, IsAbsoluteOnlyWithADriveAndBackslashOrAsUnc) {
    EXPECT_EQ(IsAbsoluteLibraryPath(GetParam().path), GetParam().absolute);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LibraryPath,
    testing::Values(PathCase{"DriveAndBackslash", "C:\\Viewer\\viewer.dll", true},
                    PathCase{"LowerCaseDrive", "z:\\viewer.dll", true},
                    PathCase{"DriveRootAlone", "C:\\", true},
                    PathCase{"Unc", "\\\\server\\share\\viewer.dll", true},
                    PathCase{"LongPathPrefix", "\\\\?\\C:\\Viewer\\viewer.dll", true},
                    PathCase{"BareName", "viewer.dll", false},
                    PathCase{"RelativeFolder", "Viewer\\viewer.dll", false},
                    PathCase{"DotRelative", ".\\viewer.dll", false},
                    PathCase{"ParentRelative", "..\\viewer.dll", false},
                    PathCase{"DriveRelative", "C:viewer.dll", false},
                    PathCase{"RootedOnTheCurrentDrive", "\\Viewer\\viewer.dll", false},
                    PathCase{"ForwardSlashAfterDrive", "C:/Viewer/viewer.dll", false},
                    PathCase{"DigitForDrive", "1:\\viewer.dll", false},
                    PathCase{"DriveAlone", "C:", false}, PathCase{"Empty", "", false}),
    CaseName);

}  // namespace
