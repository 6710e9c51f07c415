#pragma once

#include "address_text.h"
#include "child_process.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// What a test says about one run of comenrol.exe.
struct ComenrolCall {
    ComenrolCall(std::string commandLine, std::string fixtureAction = {},
                 std::string fixtureMessage = {},
                 OutputTarget standardOutput = OutputTarget::CapturedPipe)
        : commandLine(std::move(commandLine)),
          fixtureAction(std::move(fixtureAction)),
          fixtureMessage(std::move(fixtureMessage)),
          standardOutput(standardOutput) {}

    // The whole command line, program name included, exactly as the tool is to see it, except
    // that Run(call) puts the servers' folder where {servers} stands; or wide, for characters
    // that the ANSI code page lacks.
    std::string commandLine;
    std::wstring wideCommandLine;
    // What the fixture servers' entry points do; empty for their default, S_OK.
    std::string fixtureAction;
    // The text of the fixture's std::runtime_error; empty for its default.
    std::string fixtureMessage;
    OutputTarget standardOutput;
};

struct ComenrolOutcome {
    ChildResult process;
    // The fixture servers' log: the entry points called and the process detach, in order.
    std::vector<std::string> fixtureLog;
};

// Runs the tool from beside this test program, as users run it: the servers given by their full
// path, from a current folder of the runner's own that is not the servers'; with a fixture log of
// its own for each run.
class ComenrolRunner {
public:
    ComenrolRunner();

    ComenrolOutcome Run(const ComenrolCall& call);
    // The same with another program, started in another directory, with more variables set.
    ComenrolOutcome Run(const ComenrolCall& call, const std::string& programPath,
                        const std::string& workingDirectory,
                        const std::map<std::string, std::string>& environment);

    static std::string ToolPath();
    static std::string FixturePath(const std::string& fileName);

private:
    TemporaryDirectory logDirectory_;
    TemporaryDirectory currentFolder_;
    int runs_ = 0;
};

// A table of cases, each run with a runner of its own.
template <typename Case>
class ComenrolCases : public ::testing::TestWithParam<Case> {
protected:
    ComenrolRunner runner;
};

// Names each case of a table after its name field.
inline constexpr auto CaseName = [](const auto& info) { return std::string(info.param.name); };

// Puts value where the placeholder first stands in text, for paths known only at run time.
void ReplacePlaceholder(std::string& text, const std::string& placeholder,
                        const std::string& value);

// The text with the servers' folder wherever {servers} stands, for lines that name a server.
std::string WithServerFolder(std::string text);

// Success when the run started and ended within its time; otherwise why not.
::testing::AssertionResult Completed(const ComenrolOutcome& outcome);

// The run ended with status 0, printed nothing, called only that entry point and left the
// library loaded until the process ended.
void ExpectSilentCallOf(const ComenrolOutcome& outcome, const std::string& entryPoint);

// Everything the run left, with control bytes made visible, for failure messages.
std::string Describe(const ComenrolOutcome& outcome);

inline const std::string UsageOutput = "comenrol [/r|/u] dllname\r\n";

// The fixture servers' line for DLL_PROCESS_DETACH with a non-null reserved pointer.
inline const std::string DetachAtProcessEnd = "detach at process end";
