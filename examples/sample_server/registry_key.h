#pragma once

#include <windows.h>

// Owns an open registry key.
class RegistryKey {
public:
    RegistryKey() = default;
    explicit RegistryKey(HKEY key) : key_(key) {}
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }

    HKEY Get() const { return key_; }
    // For the functions that open a key into an HKEY*; the key must not be open yet.
    HKEY* Receive() { return &key_; }

private:
    HKEY key_ = nullptr;
};
