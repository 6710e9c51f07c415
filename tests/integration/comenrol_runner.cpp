/*
 * Turns a ComenrolCall into a child process and gathers what it leaves behind into a
 * ComenrolOutcome. The one-argument Run fills in {servers} and passes the call to the longer Run,
 * which gives the fixture its settings and log path through environment variables and reads the
 * log back once RunChild returns. Completed tells whether an outcome can be judged at all, so a
 * check asks it before looking at status or output.
 */
#include "comenrol_runner.h"

#include "file_contents.h"
#include "program_directory.h"

#include <cstdio>

namespace {

// Enough to see what went wrong without burying the failure under a whole stray program's output.
constexpr std::size_t ShownBytes = 2000;

// The limit counts input bytes, not the text made from them, so 2000 zero bytes give 8000
// characters and no "...". Backslashes already in the input are not doubled.
std::string Visible(const std::string& bytes) {
    std::string text;
    // Unsigned, so that byte 0xE9 prints as \xE9; a negative char would be widened to FFFFFFE9 and
    // cut off by the buffer.
    for (unsigned char byte : bytes.substr(0, ShownBytes)) {
        if (byte == '\r') {
            text += "\\r";
        } else if (byte == '\n') {
            text += "\\n";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            text += escape;
        } else {
            text += static_cast<char>(byte);
        }
    }
    if (bytes.size() > ShownBytes)
        text += "...";
    return text;
}

}  // namespace

ComenrolRunner::ComenrolRunner()
    : logDirectory_("comenrol fixture log"), currentFolder_("comenrol current folder") {}

std::string ComenrolRunner::ToolPath() { return ProgramDirectory() + "\\" + ToolFileName; }

std::string ComenrolRunner::FixturePath(const std::string& fileName) {
    return ServerDirectory() + "\\" + fileName;
}

ComenrolOutcome ComenrolRunner::Run(const ComenrolCall& call) {
    ComenrolCall expanded = call;
    // Only commandLine is expanded; a {servers} in wideCommandLine reaches the tool as it stands.
    expanded.commandLine = WithServerFolder(call.commandLine);
    return Run(expanded, ToolPath(), currentFolder_.Path(), {});
}

ComenrolOutcome ComenrolRunner::Run(const ComenrolCall& call, const std::string& programPath,
                                    const std::string& workingDirectory,
                                    const std::map<std::string, std::string>& environment) {
    // Counting up first makes the names "run 1.log", "run 2.log" and so on, so one runner can run
    // several times without mixing logs.
    std::string logPath = logDirectory_.PathOf("run " + std::to_string(++runs_) + ".log");
    ChildLaunch launch;
    launch.applicationPath = programPath;
    launch.commandLine = call.commandLine;
    launch.wideCommandLine = call.wideCommandLine;
    launch.workingDirectory = workingDirectory;
    launch.environment = environment;
    // Set after the caller's map is copied, so these three win over entries of the same name.
    launch.environment["COMENROL_FIXTURE_LOG"] = logPath;
    launch.environment["COMENROL_FIXTURE_ACTION"] = call.fixtureAction;
    launch.environment["COMENROL_FIXTURE_MESSAGE"] = call.fixtureMessage;
    launch.standardOutput = call.standardOutput;

    ComenrolOutcome outcome;
    outcome.process = RunChild(launch);
    outcome.fixtureLog = ReadLines(logPath);
    return outcome;
}

void ReplacePlaceholder(std::string& text, const std::string& placeholder,
                        const std::string& value) {
    std::string::size_type at = text.find(placeholder);
    if (at != std::string::npos)
        text.replace(at, placeholder.size(), value);
}

std::string WithServerFolder(std::string text) {
    const std::string placeholder = "{servers}";
    const std::string folder = ServerDirectory();
    // The search resumes behind the inserted folder, so a folder whose own name held the
    // placeholder could not keep the loop going for ever.
    for (std::string::size_type at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + folder.size())) {
        text.replace(at, placeholder.size(), folder);
    }
    return text;
}

::testing::AssertionResult Completed(const ComenrolOutcome& outcome) {
    if (!outcome.process.started)
        return ::testing::AssertionFailure()
               << ToolFileName << " did not start: " << outcome.process.failure;
    if (outcome.process.timedOut)
        return ::testing::AssertionFailure() << ToolFileName << " did not end in time\n"
                                             << Describe(outcome);
    return ::testing::AssertionSuccess();
}

std::string Describe(const ComenrolOutcome& outcome) {
    std::string text = "exit status " + std::to_string(outcome.process.exitStatus) +
                       "\nstdout: \"" + Visible(outcome.process.standardOutput) + "\"\nstderr: \"" +
                       Visible(outcome.process.standardError) + "\"\nfixture log:";
    for (const std::string& line : outcome.fixtureLog)
        text += "\n  " + line;
    return text;
}

void ExpectSilentCallOf(const ComenrolOutcome& outcome, const std::string& entryPoint) {
    // A failed ASSERT leaves only this function; the calling test carries on.
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 0u) << Describe(outcome);
    EXPECT_EQ(outcome.process.standardOutput, "");
    EXPECT_EQ(outcome.process.standardError, "");
    // Compares the whole log in order, so a second call, or an unload before the process ends,
    // fails too.
    EXPECT_EQ(outcome.fixtureLog, (std::vector<std::string>{entryPoint, DetachAtProcessEnd}));
}
