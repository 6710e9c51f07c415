#pragma once

// For the length of a server's calls in a registry mode: the server's own RegOverridePredefKey
// is composed with the tool's redirection, and a server that ends the process is named and ends
// it with a status that is no success. Both through the imports of every other module (see
// platform/import_redirection.h for what that cannot see).

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The exit status of a run that the server ended.
constexpr UINT ServerEndedProcessExitStatus = 8;

struct PredefinedKeyTarget {
    HKEY predefined;
    HKEY target;
};

class RunContainment {
public:
    // redirections: the tool's own, in force for the whole of the containment. lost: what the
    // end of the process costs the run, for the line. cleanUp: the mode's work before the end.
    RunContainment(std::vector<PredefinedKeyTarget> redirections, std::string lost,
                   std::function<void()> cleanUp);
    RunContainment(const RunContainment&) = delete;
    RunContainment& operator=(const RunContainment&) = delete;
    ~RunContainment();
};

// The entry point being called now, which the line about an ended process names.
void NoteEntryPoint(const std::string& path, const char* entryPoint);
