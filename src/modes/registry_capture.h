#pragma once

// /capture:FILE: the server registers into scratch keys that stand in for HKEY_CLASSES_ROOT,
// HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER and HKEY_USERS, and what it wrote becomes a .reg file.
// The real registry is left as it was.

#include "registration/server_registration.h"

#include <string>

class RegistryCapture : public CallSurroundings {
public:
    // perUser: classes go to HKEY_CURRENT_USER\Software\Classes in the file, and the rest of what
    // went to the machine is left out, as /user would.
    RegistryCapture(std::string file, std::string library, bool perUser);

    RegistrationOutcome Around(EntryPointKind kind, const GuardedCall& call) override;
    void Entering(const std::string& path, const char* entryPoint) override;

private:
    std::string file_;
    std::string library_;
    bool perUser_;
};
