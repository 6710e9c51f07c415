// Standard output that is missing or cannot be written: an error only once a line is due.

#include "comenrol_runner.h"
#include "program_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string UnhandledFaultPrefix = "comenrol: unhandled fault: ";

// Command line, fixture action and output target go to the runner as they stand. The expected
// result is the same for every case, so it is in the test body and not in the table.
struct UnwritableOutputCase {
    const char* name;
    const char* commandLine;
    const char* fixtureAction;
    OutputTarget standardOutput;
};

// Pairs the two kinds of line the tool owes standard output, usage and fault message, with each of
// the three targets that cannot take it.
const UnwritableOutputCase unwritableOutputCases[] = {
    {"UsageLineWithoutOutput", "comenrol", "", OutputTarget::Missing},
    {"UsageLineToPipeReadEnd", "comenrol", "", OutputTarget::PipeReadEnd},
    {"UsageLineToReadOnlyFile", "comenrol", "", OutputTarget::ReadOnlyFile},
    {"FaultMessageWithoutOutput", "comenrol \"{servers}\\fixture_both.dll\"", "read-null",
     OutputTarget::Missing},
    {"FaultMessageToPipeReadEnd", "comenrol \"{servers}\\fixture_both.dll\"", "throw-int",
     OutputTarget::PipeReadEnd},
    {"FaultMessageToReadOnlyFile", "comenrol /u \"{servers}\\fixture_both.dll\"", "raise=E0001234",
     OutputTarget::ReadOnlyFile},
};

using UnwritableOutput = ComenrolCases<UnwritableOutputCase>;

// The failed write decides the exit status. The same null read ends in 6 when its message can be
// written, as the wide path tests expect, but in 1 here, with the report on standard error
// instead.
TEST_P(UnwritableOutput, DueLineEndsInAnUnhandledFaultReport) {
    ComenrolOutcome outcome = runner.Run(
        {GetParam().commandLine, GetParam().fixtureAction, "", GetParam().standardOutput});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 1u) << Describe(outcome);
    // Only the read-only file can be looked at afterwards, and it must still be empty.
    EXPECT_EQ(outcome.process.standardOutput, "");
    const std::string& error = outcome.process.standardError;
    // substr stops at the end of a shorter text, so an empty or cut report fails the comparison
    // and does not throw.
    EXPECT_EQ(error.substr(0, UnhandledFaultPrefix.size()), UnhandledFaultPrefix)
        << Describe(outcome);
    EXPECT_NE(error.find(ToolFileName), std::string::npos) << Describe(outcome);
    // Guards the subtraction below. With a single character, size() - 2 would wrap round to npos,
    // which is also what find returns when there is no line end, and the check would pass.
    ASSERT_GE(error.size(), 2u) << Describe(outcome);
    // find gives the first line end, so it can equal size() - 2 only if no earlier line exists: in
    // a 40-character report it must be at 38.
    EXPECT_EQ(error.find("\r\n"), error.size() - 2) << "one line expected\n" << Describe(outcome);
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, UnwritableOutput,
                         ::testing::ValuesIn(unwritableOutputCases), CaseName);

struct NothingDueCase {
    const char* name;
    const char* commandLine;
    const char* fixtureAction;
    OutputTarget standardOutput;
    DWORD exitStatus;
    const char* errorStart;  // what standard error begins with; empty for nothing at all
    // The exact entries the fixture must log, in order. They prove that the server was really
    // called, or that it was not.
    std::vector<std::string> fixtureLog;
};

// Has to be defined before the table below, which copies it during initialisation.
const std::vector<std::string> NothingLoaded;

// Success prints nothing, and the three failures, with exit statuses 5, 2 and 3, speak on standard
// error. None of them touches standard output, so its state must not change the result.
const NothingDueCase nothingDueCases[] = {
    {"SuccessWithoutOutput",
     "comenrol \"{servers}\\fixture_both.dll\"",
     "",
     OutputTarget::Missing,
     0,
     "",
     {"DllRegisterServerForUser", DetachAtProcessEnd}},
    {"SuccessToPipeReadEnd",
     "comenrol /u \"{servers}\\fixture_both.dll\"",
     "",
     OutputTarget::PipeReadEnd,
     0,
     "",
     {"DllUnregisterServerForUser", DetachAtProcessEnd}},
    {"FailedStatusWithoutOutput",
     "comenrol \"{servers}\\fixture_both.dll\"",
     "return=80004005",
     OutputTarget::Missing,
     5,
     "comenrol: DllRegisterServerForUser of '{servers}\\fixture_both.dll' failed with status "
     "0x80004005",
     {"DllRegisterServerForUser", DetachAtProcessEnd}},
    {"WrongUseToReadOnlyFile", "comenrol /x \"{servers}\\fixture_both.dll\"", "",
     OutputTarget::ReadOnlyFile, 2, "comenrol [/r|/u] dllname\r\n", NothingLoaded},
    {"LoadFailureWithoutOutput", "comenrol no_such_server.dll", "", OutputTarget::Missing, 3,
     "comenrol: cannot load 'no_such_server.dll': ", NothingLoaded},
};

using NothingDue = ComenrolCases<NothingDueCase>;

// Counterpart of the test above: the tool may not probe standard output in advance, as each case
// must end with the exit status of the work itself.
TEST_P(NothingDue, UnwritableOutputIsNoError) {
    ComenrolOutcome outcome = runner.Run(
        {GetParam().commandLine, GetParam().fixtureAction, "", GetParam().standardOutput});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, GetParam().exitStatus) << Describe(outcome);
    EXPECT_EQ(outcome.process.standardOutput, "");
    std::string start = WithServerFolder(GetParam().errorStart);
    const std::string& error = outcome.process.standardError;
    // An empty start needs its own branch. substr(0, 0) is "" for every text, so the prefix
    // comparison would accept any unexpected error.
    if (start.empty())
        EXPECT_EQ(error, "");
    else
        EXPECT_EQ(error.substr(0, start.size()), start) << Describe(outcome);
    EXPECT_EQ(outcome.fixtureLog, GetParam().fixtureLog);
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, NothingDue, ::testing::ValuesIn(nothingDueCases),
                         CaseName);

}  // namespace
