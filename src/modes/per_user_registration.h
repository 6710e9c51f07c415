#pragma once

// /user: a server that offers only machine-wide registration is registered for the current
// user by redirecting HKEY_CLASSES_ROOT to HKCU\Software\Classes and HKEY_LOCAL_MACHINE to a
// scratch key for the length of its call, whose Software\Classes is a link to the user's
// classes: the server's classes go there directly through either root. What it writes for the
// user below HKEY_USERS goes to the user's keys; anything else it wrote for the machine is named
// and dropped (core/per_user_split.h). Nothing under HKEY_LOCAL_MACHINE changes.

#include "modes/run_containment.h"
#include "registration/server_registration.h"

#include <string>

class PerUserRegistration : public CallSurroundings {
public:
    // library: as the command line gave it, for the line about a server that ends the process.
    PerUserRegistration(std::string library, ServerEndedProcess report);

    RegistrationResult Around(const CallSpan& span, const EntryPointCalls& calls) override;
    void Entering(const char* entryPoint) override;

private:
    std::string library_;
    ServerEndedProcess report_;
};
