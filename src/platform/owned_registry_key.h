#pragma once

// Owns an open registry key and closes it once.

#include <windows.h>

#include <utility>

class OwnedRegistryKey {
public:
    OwnedRegistryKey() = default;
    OwnedRegistryKey(OwnedRegistryKey&& other) noexcept
        : key_(std::exchange(other.key_, nullptr)) {}
    OwnedRegistryKey& operator=(OwnedRegistryKey&& other) noexcept {
        if (this != &other) {
            Close();
            key_ = std::exchange(other.key_, nullptr);
        }
        return *this;
    }
    OwnedRegistryKey(const OwnedRegistryKey&) = delete;
    OwnedRegistryKey& operator=(const OwnedRegistryKey&) = delete;
    ~OwnedRegistryKey() { Close(); }

    HKEY Get() const { return key_; }
    // For the functions that open a key into an HKEY*; the key must not be open yet.
    HKEY* Receive() { return &key_; }

private:
    void Close() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
            key_ = nullptr;
        }
    }

    HKEY key_ = nullptr;
};
