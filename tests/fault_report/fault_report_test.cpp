#include "address_text.h"
#include "child_process.h"
#include "program_directory.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <string>

namespace {

ChildResult RunProbe(const std::string& action) {
    ChildLaunch launch;
    launch.applicationPath = ProgramDirectory() + "\\fault_report_probe.exe";
    launch.commandLine = "fault_report_probe " + action;
    return RunChild(launch);
}

struct ReportCase {
    const char* action;
    const char* report;  // a regular expression for all of standard error
};

class UnhandledFaultReport : public testing::TestWithParam<ReportCase> {};

TEST_P(UnhandledFaultReport, FlushesOutputThenReportsAndEndsWithStatusOne) {
    ChildResult result = RunProbe(GetParam().action);
    ASSERT_TRUE(result.started) << result.failure;
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 1u);
    EXPECT_EQ(result.standardOutput, "written before the fault\r\n");
    EXPECT_TRUE(
        std::regex_match(result.standardError, std::regex(AddressesOfThisBuild(GetParam().report))))
        << result.standardError;
}

INSTANTIATE_TEST_SUITE_P(
    OwnFaults, UnhandledFaultReport,
    testing::Values(
        ReportCase{"access-violation",
                   "comenrol: unhandled fault: structured exception at address ({address}) "
                   "in module 'fault_report_probe\\.exe': Access violation at address \\1 in "
                   "module 'fault_report_probe\\.exe'\\. Write of address {0}\r\n"},
        ReportCase{"out-of-memory",
                   "comenrol: unhandled fault: out of memory at address {address} in module "
                   "'[^']+': Out of memory\r\n"},
        ReportCase{"tool-fault",
                   "comenrol: unhandled fault: probe fault at address {address} in module "
                   "'fault_report_probe\\.exe': K.se\r\n"},
        ReportCase{"library-fault",
                   "comenrol: unhandled fault: C\\+\\+ library fault at address {address} in "
                   "module 'fault_report_probe\\.exe': basic_string::substr: __pos \\(which is "
                   "14\\) > this->size\\(\\) \\(which is 13\\)\r\n"},
        ReportCase{"output-error",
                   "comenrol: unhandled fault: output error at address {address} in module "
                   "'fault_report_probe\\.exe': Standard output cannot be written: [^\r\n]+\r\n"}));

TEST(UnhandledFaultReportText, IsInTheOemCodePage) {
    char oem[] = "K\xE4se";
    CharToOemBuffA(oem, oem, 4);
    if (oem[1] == '\xE4') {
        GTEST_SKIP() << "the ANSI and OEM code pages agree on this letter";
    }
    ChildResult result = RunProbe("tool-fault");
    ASSERT_TRUE(result.started) << result.failure;
    EXPECT_NE(result.standardError.find(std::string(": ") + oem + "\r\n"), std::string::npos)
        << result.standardError;
}

TEST(UnhandledFaultReportAbsent, WhenNothingFaults) {
    ChildResult result = RunProbe("none");
    ASSERT_TRUE(result.started) << result.failure;
    EXPECT_EQ(result.exitStatus, 0u);
    EXPECT_EQ(result.standardOutput, "written before the fault\r\n");
    EXPECT_EQ(result.standardError, "");
}

}  // namespace
