#pragma once

#include "child_process.h"
#include "temporary_directory.h"

#include <string>
#include <vector>

// For the registration-free tests, which run alone in a fresh prefix of their own: a server
// copied with what it ships into a folder of its own, its manifest captured there by the tool,
// and the client that uses it with nothing registered.

// Which build's servers and client the run uses: the x86 build's, or with
// COMENROL_TEST_SERVERS=x64 the x64 build's (in a win64 prefix).
struct ServerBuild {
    bool x64;
    std::string serverFolder;
    const char* architecture;  // processorArchitecture of its manifests
};
const ServerBuild& ThisServerBuild();

// How the client gets the server's activation context.
enum class Activation {
    ApplicationManifest,  // its own manifest beside it depends on the server's assembly
    CreateActCtx,         // it has none, lies in a folder of its own and activates the assembly
    None,                 // the client of CreateActCtx, without the context: nothing registered
};

struct AssemblyIdentity {
    std::string name;
    std::string version;
};

class AssemblyFolder {
public:
    // The server and the files it ships (file names in the build's folder of servers; lib*.dll,
    // its C++ runtime, always), and the client beside them.
    AssemblyFolder(const std::string& server, const std::vector<std::string>& shipped);

    // tool /capture:FOLDER\NAME.manifest SERVER, run from a folder that is not the server's.
    ChildResult Capture(const std::string& tool, const std::string& assemblyName);
    std::string Manifest() const;
    // Puts another text in place of the captured manifest.
    void ReplaceManifest(const std::string& text) const;

    // registration_free_client ARGUMENTS, run from a folder that is neither the server's nor
    // its own.
    ChildResult RunClient(Activation activation, const AssemblyIdentity& server,
                          const std::string& arguments) const;

private:
    std::string ManifestPath() const;

    TemporaryDirectory folder_{"comenrol assembly"};
    TemporaryDirectory host_{"comenrol host"};
    std::string server_;
    std::string assemblyName_;
};

// The manifest's elements NAME, each from its "<NAME" to its "/>" or "</NAME>".
std::vector<std::string> ElementsNamed(const std::string& manifest, const std::string& name);

// The manifest without the elements NAME that hold the text given (any, when it is empty).
std::string WithoutElements(const std::string& manifest, const std::string& name,
                            const std::string& holding = {});
