// A server that needs a newer C++ runtime than the toolchain's, shipped beside it, registers:
// the tool itself must not have put an older libstdc++-6.dll into the process first.
#include "comenrol_runner.h"
#include "program_directory.h"
#include "temporary_directory.h"

#include <string>
#include <vector>

namespace {

struct NewerRuntimeCase {
    const char* name;
    const char* option;
    const char* entryPoint;
};

class NewerRuntimeServer : public ComenrolCases<NewerRuntimeCase> {
protected:
    TemporaryDirectory elsewhere{"comenrol current folder"};
};

TEST_P(NewerRuntimeServer, RegistersByFullPathWithTheRuntimeBesideIt) {
    ComenrolCall call("comenrol " + std::string(GetParam().option) + " \"" +
                      BuildFolder("newer_runtime") + "\\newer_runtime_server.dll\"");
    ComenrolOutcome outcome = runner.Run(call, ComenrolRunner::ToolPath(), elsewhere.Path(), {});

    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 0u) << Describe(outcome);
    EXPECT_EQ(outcome.process.standardOutput, "");
    EXPECT_EQ(outcome.process.standardError, "");
    EXPECT_EQ(outcome.fixtureLog, std::vector<std::string>{GetParam().entryPoint});
}

INSTANTIATE_TEST_SUITE_P(Operations, NewerRuntimeServer,
                         testing::Values(NewerRuntimeCase{"Register", "/r", "DllRegisterServer"},
                                         NewerRuntimeCase{"Unregister", "/u",
                                                          "DllUnregisterServer"}),
                         CaseName);

}  // namespace
