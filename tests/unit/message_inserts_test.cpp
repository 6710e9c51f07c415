/*
 * Checks how WithFirstInsertFilled puts a path into a system message text. Each InsertCase pairs a
 * text with its expected result, and the one parameterized test passes the same path for all of
 * them, so the cases differ only in the percent sequences their text holds.
 */
#include "core/message_inserts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr auto CaseName = [](const auto& info) { return std::string(info.param.name); };

struct InsertCase {
    const char* name;
    const char* text;
    const char* filled;
};

class FirstInsert : public testing::TestWithParam<InsertCase> {};

TEST_P(FirstInsert, IsFilledWithThePathAndNothingElseChanges) {
    // The path has percent signs of its own, %2 and 100%, which must come out as they went in:
    // filled-in text is not read for inserts again. In the message, %1 has to be told from %10 and
    // from the escaped %%1.
    EXPECT_EQ(WithFirstInsertFilled(GetParam().text, "C:\\My Servers\\%2 100%.dll"),
              GetParam().filled);
}

INSTANTIATE_TEST_SUITE_P(
    SystemTexts, FirstInsert,
    testing::Values(InsertCase{"WineBadFormat", "Bad EXE format for %1.",
                               "Bad EXE format for C:\\My Servers\\%2 100%.dll."},
                    InsertCase{"WindowsBadFormat", "%1 is not a valid Win32 application.",
                               "C:\\My Servers\\%2 100%.dll is not a valid Win32 application."},
                    InsertCase{"AtTheEnd", "cannot open %1",
                               "cannot open C:\\My Servers\\%2 100%.dll"},
                    InsertCase{"Twice", "%1 or %1",
                               "C:\\My Servers\\%2 100%.dll or C:\\My Servers\\%2 100%.dll"},
                    InsertCase{"NoInsert", "The specified module could not be found.",
                               "The specified module could not be found."},
                    InsertCase{"OtherInsertsStay", "%2 needs %3", "%2 needs %3"},
                    InsertCase{"TenthInsertStays", "%10 and %12", "%10 and %12"},
                    InsertCase{"EscapedPercentStays", "100%% of %%1", "100%% of %%1"},
                    InsertCase{"LonePercentAtTheEnd", "50%", "50%"}, InsertCase{"Empty", "", ""}),
    CaseName);

}  // namespace
