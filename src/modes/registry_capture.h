#pragma once

// /capture:FILE: the server registers into scratch keys that stand in for HKEY_CLASSES_ROOT,
// HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_USERS and HKEY_CURRENT_CONFIG, and what it wrote
// becomes FILE, in the format FILE's extension picks (core/capture/capture_formats.h). The real registry
// is left as it was.

#include "modes/run_containment.h"
#include "platform/worker_threads.h"
#include "registration/server_registration.h"

#include <string>

class RegistryCapture : public CallSurroundings {
public:
    // perUser: what the file holds is what /user keeps (core/per_user_split.h), and the rest is
    // named and left out. Made before the server is loaded, so that the threads that read what it
    // wrote are started before it is (platform/worker_threads.h).
    RegistryCapture(std::string file, std::string library, bool perUser,
                    ServerEndedProcess report);

    RegistrationResult Around(const CallSpan& span, const EntryPointCalls& calls) override;
    void Entering(const char* entryPoint) override;

private:
    std::string file_;
    std::string library_;
    bool perUser_;
    ServerEndedProcess report_;
    WorkerThreads& workers_;
};
