/*
 * Checks the suffix that marks a file as a temporary one written by a certain run: the mark, a
 * process id and an optional start time. Each case is parsed into a RunIdentity, and a suffix that
 * was recognized is then built again from that identity, so the two functions must agree on one
 * spelling.
 */
#include "core/temporary_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct WriterCase {
    const char* name;
    std::wstring afterFileName;  // what follows FILE's name in the name of a file beside it
    bool ours;
    std::uint32_t processId;
    // Absent when the suffix has a process id alone, which is not the same as a start time of
    // zero.
    std::optional<std::uint64_t> startTime;
};

class TemporaryFileNames : public testing::TestWithParam<WriterCase> {};

TEST_P(TemporaryFileNames, SayWhichRunWroteThem) {
    const std::optional<RunIdentity> writer = TemporaryFileOwnerOf(GetParam().afterFileName);
    // For a suffix that is not ours, the id and time in the case are fillers and go uncompared.
    ASSERT_EQ(writer.has_value(), GetParam().ours);
    if (writer) {
        EXPECT_EQ(writer->processId, GetParam().processId);
        EXPECT_EQ(writer->startTime, GetParam().startTime);
        EXPECT_EQ(TemporaryFileName(L"viewer.reg", *writer),
                  L"viewer.reg" + GetParam().afterFileName);
    }
}

// The largest accepted numbers are 2^32 - 1 and 2^64 - 1; a process id of 4294967296 is refused,
// not wrapped to 0. Refusing 012 leaves 12 with a single spelling.
INSTANTIATE_TEST_SUITE_P(
    Names, TemporaryFileNames,
    testing::Values(
        WriterCase{"ThisVersions", L".comenrol-1234-133999999999999999", true, 1234,
                   133999999999999999ull},
        WriterCase{"EarlierVersionsProcessIdAlone", L".comenrol-36", true, 36, std::nullopt},
        WriterCase{"LargestValues", L".comenrol-4294967295-18446744073709551615", true, 4294967295u,
                   18446744073709551615ull},
        WriterCase{"ProcessIdTooLarge", L".comenrol-4294967296-1", false, 0, std::nullopt},
        WriterCase{"FileItself", L"", false, 0, std::nullopt},
        WriterCase{"UsersWord", L".comenrol-notes", false, 0, std::nullopt},
        WriterCase{"NoNumber", L".comenrol-", false, 0, std::nullopt},
        WriterCase{"NoStartTime", L".comenrol-12-", false, 0, std::nullopt},
        WriterCase{"LeadingZero", L".comenrol-012", false, 0, std::nullopt},
        WriterCase{"ThirdNumber", L".comenrol-12-3-4", false, 0, std::nullopt},
        WriterCase{"Extension", L".comenrol-12-3.bak", false, 0, std::nullopt},
        WriterCase{"ScratchKeysSeparator", L".comenrol-12 3", false, 0, std::nullopt},
        WriterCase{"OtherCaseOfTheMark", L".Comenrol-12-3", false, 0, std::nullopt},
        WriterCase{"AnotherFilesName", L".bak.comenrol-12-3", false, 0, std::nullopt}),
    [](const testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

}  // namespace
