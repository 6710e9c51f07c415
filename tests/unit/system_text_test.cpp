/*
 * Checks the text shown for Windows error codes: the system's own message with its %1 replaced by
 * a given insert, followed by the error's number. The parameterized cases pass the insert
 * directly, while the last test goes through a status, where no insert is given and
 * UnnamedFileInsert has to appear.
 */
#include "core/message_inserts.h"
#include "platform/error_stream.h"
#include "registration/server_registration.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr auto CaseName = [](const auto& info) { return std::string(info.param.name); };

const std::string Library = "C:\\My Servers\\viewer.dll";

struct SystemTextCase {
    const char* name;
    DWORD error;
    std::string insert;
    bool namesAFile;  // whether the system's text has a %1
};

class SystemText : public testing::TestWithParam<SystemTextCase> {};

TEST_P(SystemText, ShowsTheInsertInPlaceOfPercentOneAndItsNumber) {
    const SystemTextCase& system = GetParam();
    const std::string text = SystemErrorText(system.error, system.insert);
    EXPECT_EQ(text.find("%1"), std::string::npos) << text;
    // Compared as two booleans, so a message without a %1 must not show the insert either.
    EXPECT_EQ(text.find(system.insert) != std::string::npos, system.namesAFile) << text;
    const std::string number = " (error " + std::to_string(system.error) + ")";
    // Asks for some message ahead of the number, and keeps the unsigned subtraction below from
    // wrapping round.
    ASSERT_GT(text.size(), number.size()) << text;
    EXPECT_EQ(text.substr(text.size() - number.size()), number);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, SystemText,
    testing::Values(SystemTextCase{"BadFormatNamesTheLibrary", ERROR_BAD_EXE_FORMAT, Library, true},
                    SystemTextCase{"BadFormatInALineWithoutAFile", ERROR_BAD_EXE_FORMAT,
                                   UnnamedFileInsert, true},
                    SystemTextCase{"FileNotFoundNamesNoFile", ERROR_FILE_NOT_FOUND, Library, false},
                    SystemTextCase{"ModuleNotFoundNamesNoFile", ERROR_MOD_NOT_FOUND, Library,
                                   false}),
    CaseName);

// A server's status names no file, yet its text may hold a %1.
TEST(StatusText, OfAWin32ErrorWithAnInsertShowsNoBarePercentOne) {
    const std::string text = StatusText(HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT));
    // ERROR_BAD_EXE_FORMAT is 193, or 0xC1, which as an HRESULT is 0x800700C1; with the colon and
    // the space that makes 12 characters.
    EXPECT_EQ(text.substr(0, 12), "0x800700C1: ") << text;
    EXPECT_EQ(text.find("%1"), std::string::npos) << text;
    EXPECT_NE(text.find(UnnamedFileInsert), std::string::npos) << text;
}

}  // namespace
