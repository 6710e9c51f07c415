#pragma once

// /user: a server that offers only machine-wide registration is registered for the current
// user by redirecting HKEY_CLASSES_ROOT to HKCU\Software\Classes and HKEY_LOCAL_MACHINE to a
// scratch key for the length of its call, whose Software\Classes is a link to the user's
// classes: the server's classes go there directly through either root. Anything else it wrote to
// the machine is named on standard error and dropped. Nothing under HKEY_LOCAL_MACHINE changes.

#include "registration/server_registration.h"

class PerUserRedirection : public CallSurroundings {
public:
    RegistrationOutcome Around(EntryPointKind kind, const GuardedCall& call) override;
    void Entering(const std::string& path, const char* entryPoint) override;
};
