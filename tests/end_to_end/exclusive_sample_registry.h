#pragma once

#include "platform/unique_handle.h"

#include <windows.h>

// Every case of this program registers the same sample class, and CTest runs the cases as
// separate processes side by side: a mutex named in the Wine prefix lets one case at a time at
// the sample's keys, from construction to destruction.
class ExclusiveSampleRegistry {
public:
    ExclusiveSampleRegistry()
        : mutex_(CreateMutexW(nullptr, FALSE, L"comenrol_end_to_end_sample_registry")) {
        // WAIT_ABANDONED still gives ownership: a case that crashed leaves the keys to the
        // next case's clean-up.
        if (mutex_.Get() != nullptr) {
            const DWORD wait = WaitForSingleObject(mutex_.Get(), INFINITE);
            held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
        }
    }
    ExclusiveSampleRegistry(const ExclusiveSampleRegistry&) = delete;
    ExclusiveSampleRegistry& operator=(const ExclusiveSampleRegistry&) = delete;
    ~ExclusiveSampleRegistry() {
        if (held_) {
            ReleaseMutex(mutex_.Get());
        }
    }

    bool Held() const { return held_; }

private:
    UniqueHandle mutex_;
    bool held_ = false;
};
