// Which folder supplies a server's dependencies: the server's own for a full path, as with the
// system's regsvr32; the loader's standard order, the tool's folder first, for a relative name.

#include "comenrol_runner.h"
#include "copied_server.h"
#include "program_directory.h"
#include "temporary_directory.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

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

}  // namespace
