#pragma once

// The bytes of a registry value as the registry stores text: UTF-16LE, as given (a terminating
// zero only when the text holds one). For trees that tests build by hand.

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<std::uint8_t> Utf16Data(const std::u16string& text) {
    std::vector<std::uint8_t> data;
    for (char16_t unit : text) {
        data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        data.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return data;
}
