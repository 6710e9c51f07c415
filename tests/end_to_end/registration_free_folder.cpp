#include "registration_free_folder.h"

#include "ansi_text.h"
#include "file_contents.h"
#include "program_directory.h"

#include <windows.h>

#include <fstream>
#include <stdexcept>

namespace {

const char ClientFileName[] = "registration_free_client.exe";

std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return std::string(full, length);
}

std::string Quoted(const std::string& text) { return '"' + text + '"'; }

void Copy(const std::string& from, const std::string& to) {
    if (!CopyFileA(from.c_str(), to.c_str(), TRUE)) {
        throw std::runtime_error("cannot copy " + from + " to " + to);
    }
}

std::vector<std::string> RuntimeLibraries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\lib*.dll").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            names.push_back(entry.cFileName);
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    return names;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string ApplicationManifest(const AssemblyIdentity& server) {
    const std::string architecture = ThisServerBuild().architecture;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
           "  <assemblyIdentity type=\"win32\" name=\"Comenrol.RegistrationFreeClient\" "
           "version=\"1.0.0.0\" processorArchitecture=\"" + architecture + "\"/>\r\n"
           "  <dependency>\r\n"
           "    <dependentAssembly>\r\n"
           "      <assemblyIdentity type=\"win32\" name=\"" + server.name + "\" version=\"" +
           server.version + "\" processorArchitecture=\"" + architecture + "\"/>\r\n"
           "    </dependentAssembly>\r\n"
           "  </dependency>\r\n"
           "</assembly>\r\n";
}

// Where "<NAME" starting at or after from opens an element NAME, and where that element ends.
bool FindElement(const std::string& text, const std::string& name, std::size_t from,
                 std::size_t& begin, std::size_t& end) {
    for (begin = text.find('<' + name, from); begin != std::string::npos;
         begin = text.find('<' + name, begin + 1)) {
        const char next = begin + 1 + name.size() < text.size() ? text[begin + 1 + name.size()] : 0;
        if (next == ' ' || next == '>' || next == '/' || next == '\r' || next == '\n' ||
            next == '\t') {
            break;
        }
    }
    if (begin == std::string::npos) {
        return false;
    }
    const std::size_t tagEnd = text.find('>', begin);
    if (tagEnd == std::string::npos) {
        return false;
    }
    if (text[tagEnd - 1] == '/') {
        end = tagEnd + 1;
        return true;
    }
    const std::size_t closing = text.find("</" + name + '>', tagEnd);
    end = closing == std::string::npos ? text.size() : closing + name.size() + 3;
    return true;
}

}  // namespace

const ServerBuild& ThisServerBuild() {
    static const ServerBuild build = [] {
        char servers[8];
        const DWORD length =
            GetEnvironmentVariableA("COMENROL_TEST_SERVERS", servers, sizeof servers);
        if (std::string(servers, length < sizeof servers ? length : 0) == "x64") {
            return ServerBuild{true, FullPath(ProgramDirectory() + "\\" + X64_SERVER_FOLDER),
                               "amd64"};
        }
        return ServerBuild{false, ServerDirectory(), "x86"};
    }();
    return build;
}

AssemblyFolder::AssemblyFolder(const std::string& server, const std::vector<std::string>& shipped)
    : server_(server) {
    const std::string& servers = ThisServerBuild().serverFolder;
    std::vector<std::string> files = RuntimeLibraries(servers);
    files.insert(files.end(), shipped.begin(), shipped.end());
    files.push_back(server);
    files.push_back(ClientFileName);
    for (const std::string& file : files) {
        Copy(servers + "\\" + file, folder_.PathOf(file));
    }
    Copy(servers + "\\" + ClientFileName, host_.PathOf(ClientFileName));
}

ChildResult AssemblyFolder::Capture(const std::string& tool, const std::string& assemblyName) {
    assemblyName_ = assemblyName;
    ChildLaunch launch;
    launch.commandLine = Quoted(ProgramDirectory() + "\\" + tool) + " /capture:" +
                         Quoted(ManifestPath()) + ' ' + Quoted(folder_.PathOf(server_));
    launch.workingDirectory = host_.Path();
    return RunChild(launch);
}

std::string AssemblyFolder::Manifest() const { return ReadWholeFile(ManifestPath()); }

void AssemblyFolder::ReplaceManifest(const std::string& text) const {
    WriteFile(ManifestPath(), text);
}

ChildResult AssemblyFolder::RunClient(Activation activation, const AssemblyIdentity& server,
                                      const std::string& arguments) const {
    ChildLaunch launch;
    if (activation == Activation::ApplicationManifest) {
        WriteFile(folder_.PathOf(std::string(ClientFileName) + ".manifest"),
                  ApplicationManifest(server));
        launch.commandLine = Quoted(folder_.PathOf(ClientFileName)) + ' ' + arguments;
    } else {
        const std::string context =
            activation == Activation::CreateActCtx ? Quoted("/actctx:" + ManifestPath()) + ' ' : "";
        launch.commandLine = Quoted(host_.PathOf(ClientFileName)) + ' ' + context + arguments;
    }
    static const TemporaryDirectory elsewhere("comenrol client current folder");
    launch.workingDirectory = elsewhere.Path();
    return RunChild(launch);
}

std::string AssemblyFolder::ManifestPath() const {
    return folder_.PathOf(assemblyName_ + ".manifest");
}

std::vector<std::string> ElementsNamed(const std::string& manifest, const std::string& name) {
    std::vector<std::string> elements;
    std::size_t begin = 0;
    std::size_t end = 0;
    while (FindElement(manifest, name, end, begin, end)) {
        elements.push_back(manifest.substr(begin, end - begin));
    }
    return elements;
}

std::string WithoutElements(const std::string& manifest, const std::string& name,
                            const std::string& holding) {
    std::string text = manifest;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t from = 0;
    while (FindElement(text, name, from, begin, end)) {
        if (text.substr(begin, end - begin).find(holding) != std::string::npos) {
            text.erase(begin, end - begin);
            from = begin;
        } else {
            from = end;
        }
    }
    return text;
}
