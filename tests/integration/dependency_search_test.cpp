// Which folder supplies a server's dependencies: the server's own for a full path, as with the
// system's regsvr32; the loader's standard order, the tool's folder first, for a relative name.

#include "comenrol_runner.h"
#include "copied_server.h"
#include "platform/unique_handle.h"
#include "program_directory.h"
#include "temporary_directory.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string RegexEscaped(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)");
}

// fixture_needs_dependency.dll imports fixture_dependency.dll, which stands beside it in the
// servers' folder; its DllRegisterServer returns the dependency's S_OK.
constexpr const char* Server = "fixture_needs_dependency.dll";
constexpr const char* Dependency = "fixture_dependency.dll";

void CopyInto(const std::string& source, const TemporaryDirectory& directory,
              const std::string& fileName) {
    ASSERT_TRUE(CopyFileA(source.c_str(), directory.PathOf(fileName).c_str(), TRUE))
        << "cannot copy " << source;
}

class DependencySearch : public ::testing::Test {
protected:
    ComenrolRunner runner;
    TemporaryDirectory elsewhere{"comenrol current folder"};
};

TEST_F(DependencySearch, FullPathFindsTheDependencyBesideTheServer) {
    for (const char* option : {"", "/u "}) {
        ComenrolOutcome outcome = runner.Run(
            {"comenrol " + std::string(option) + "\"" + ComenrolRunner::FixturePath(Server) + "\""},
            ComenrolRunner::ToolPath(), elsewhere.Path(), {});
        ASSERT_TRUE(Completed(outcome));
        EXPECT_EQ(outcome.process.exitStatus, 0u) << option << Describe(outcome);
        EXPECT_EQ(outcome.process.standardError, "") << option;
    }
}

// A tool run from a Downloads folder must not hand a DLL planted there to a server given by its
// full path.
class ToolFolderWithTheDependency : public DependencySearch {
protected:
    void SetUp() override {
        CopyInto(ComenrolRunner::ToolPath(), toolFolder, ToolFileName);
        CopyInto(ComenrolRunner::FixturePath(Dependency), toolFolder, Dependency);
    }

    std::string CopiedToolPath() const { return toolFolder.PathOf(ToolFileName); }

    TemporaryDirectory toolFolder{"comenrol downloads"};
    CopiedServer lonelyServer{Server, Server};
};

TEST_F(ToolFolderWithTheDependency, NoLongerSuppliesItToAServerGivenByFullPath) {
    ComenrolOutcome outcome = runner.Run({"comenrol \"" + lonelyServer.Path() + "\""},
                                         CopiedToolPath(), elsewhere.Path(), {});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 3u) << Describe(outcome);
    std::string start = "comenrol: cannot load '" + lonelyServer.Path() + "': ";
    EXPECT_EQ(outcome.process.standardError.substr(0, start.size()), start) << Describe(outcome);
}

// The altered search is not defined for a relative name, so the loader's own order holds.
TEST_F(ToolFolderWithTheDependency, StillSuppliesItToAServerGivenByRelativeName) {
    ComenrolOutcome outcome = runner.Run({std::string("comenrol ") + Server}, CopiedToolPath(),
                                         lonelyServer.Directory(), {});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 0u) << Describe(outcome);
    EXPECT_EQ(outcome.process.standardError, "");
}

// A failed load names its cause: the first piece missing, depth-first in import order.
struct MissingPieceCase {
    const char* name;
    const char* server;
    // Put beside the server: file name, then where from: a fixture of this build's servers,
    // "twin:" and one of the other architecture's, or "text:" for a file that is no image.
    std::vector<std::pair<std::string, std::string>> beside;
    // After "cannot load 'PATH': "; {folder} is the server's folder, {twin} the twin's machine.
    std::string cause;
};

#if defined(_WIN64)
constexpr const char* TwinServers = "..\\servers";
constexpr const char* TwinMachine = "x86";
#else
constexpr const char* TwinServers = "x64\\servers";
constexpr const char* TwinMachine = "x64";
#endif

const MissingPieceCase missingPieceCases[] = {
    {"DependencyMissing",
     Server,
     {},
     "it needs 'fixture_dependency.dll', which is in none of the folders the loader searched"},
    {"DependencyOfADependencyMissing",
     "fixture_needs_chain.dll",
     {{"fixture_chain_link.dll", "fixture_chain_link.dll"}},
     "'fixture_chain_link.dll' ({folder}\\fixture_chain_link.dll) needs 'fixture_absent.dll', "
     "which is in none of the folders the loader searched"},
    {"DependencyOfTheOtherArchitecture",
     Server,
     {{Dependency, "twin:fixture_dependency.dll"}},
     "its dependency '{folder}\\fixture_dependency.dll' is a library for {twin}"},
    {"DependencyThatIsNoImage",
     Server,
     {{Dependency, "text:"}},
     "its dependency '{folder}\\fixture_dependency.dll' is no PE image"},
};

class MissingPiece : public ComenrolCases<MissingPieceCase> {
protected:
    void SetUp() override {
        for (const auto& [fileName, source] : GetParam().beside) {
            const std::string target = server.Directory() + "\\" + fileName;
            if (source == "text:") {
                WriteTextFile(target);
            } else if (source.rfind("twin:", 0) == 0) {
                CopyFileOrFail(BuildFolder(TwinServers) + "\\" + source.substr(5), target);
            } else {
                CopyFileOrFail(ComenrolRunner::FixturePath(source), target);
            }
        }
    }

    static void WriteTextFile(const std::string& path) {
        UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        ASSERT_TRUE(file.Valid() && WriteFile(file.Get(), "no image\r\n", 10, &written, nullptr))
            << path;
    }

    static void CopyFileOrFail(const std::string& source, const std::string& target) {
        ASSERT_TRUE(CopyFileA(source.c_str(), target.c_str(), TRUE)) << "cannot copy " << source;
    }

    CopiedServer server{GetParam().server, GetParam().server};
    TemporaryDirectory elsewhere{"comenrol current folder"};
};

TEST_P(MissingPiece, IsNamedOnTheLoadFailureLine) {
    std::string cause = GetParam().cause;
    ReplacePlaceholder(cause, "{folder}", server.Directory());
    ReplacePlaceholder(cause, "{twin}", TwinMachine);
    ComenrolOutcome outcome = runner.Run({"comenrol \"" + server.Path() + "\""},
                                         ComenrolRunner::ToolPath(), elsewhere.Path(), {});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 3u) << Describe(outcome);
    EXPECT_EQ(outcome.process.standardOutput, "");
    // Wine fails each of these loads with 126; Windows with 126, 193 or 216.
    EXPECT_TRUE(std::regex_match(
        outcome.process.standardError,
        std::regex(RegexEscaped("comenrol: cannot load '" + server.Path() + "': " + cause) +
                   " \\(error (126|193|216)\\)\r\n")))
        << Describe(outcome);
}

// A relative name's dependencies are searched for from the tool's folder first, and the line
// quotes the name as given.
TEST_F(DependencySearch, NamesTheMissingDependencyOfARelativeName) {
    CopiedServer lonelyServer{Server, Server};
    ComenrolOutcome outcome = runner.Run({std::string("comenrol ") + Server},
                                         ComenrolRunner::ToolPath(), lonelyServer.Directory(), {});
    ASSERT_TRUE(Completed(outcome));
    EXPECT_EQ(outcome.process.exitStatus, 3u) << Describe(outcome);
    EXPECT_EQ(outcome.process.standardError,
              std::string("comenrol: cannot load '") + Server +
                  "': it needs 'fixture_dependency.dll', which is in none of the folders the "
                  "loader searched (error 126)\r\n");
}

INSTANTIATE_TEST_SUITE_P(Loads, MissingPiece, ::testing::ValuesIn(missingPieceCases), CaseName);

// Windows refuses the load for the import that fixture_dependency.dll lacks; Wine loads the
// server and binds the import to a stub that faults when DllRegisterServer calls it.
TEST_F(DependencySearch, NamesTheImportThatTheDependencyDoesNotExport) {
    const std::string server = ComenrolRunner::FixturePath("fixture_needs_missing_function.dll");
    ComenrolOutcome outcome = runner.Run({"comenrol \"" + server + "\""},
                                         ComenrolRunner::ToolPath(), elsewhere.Path(), {});
    ASSERT_TRUE(Completed(outcome));
    if (outcome.process.exitStatus == 3) {
        EXPECT_EQ(outcome.process.standardError,
                  "comenrol: cannot load '" + server + "': '" +
                      ComenrolRunner::FixturePath(Dependency) +
                      "' exports no 'Missing_Function', which fixture_needs_missing_function.dll "
                      "imports (error 127)\r\n");
    } else {
        EXPECT_EQ(outcome.process.exitStatus, 6u) << Describe(outcome);
        EXPECT_EQ(outcome.process.standardOutput,
                  "The server called 'Missing_Function' of 'fixture_dependency.dll', which "
                  "'fixture_dependency.dll' does not export\r\n");
    }
}

}  // namespace
