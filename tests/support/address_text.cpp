#include "address_text.h"

#include <regex>

std::string AddressesOfThisBuild(const std::string& pattern) {
    const std::size_t digits = 2 * sizeof(void*);
    const std::regex placeholder(R"(\{(address|[0-9A-F]+)\})");
    std::string text;
    std::string rest = pattern;
    std::smatch found;
    while (std::regex_search(rest, found, placeholder)) {
        std::string value = found[1].str();
        text += found.prefix().str();
        text += value == "address" ? "[0-9A-F]{" + std::to_string(digits) + "}"
                                   : std::string(digits - value.size(), '0') + value;
        rest = found.suffix().str();
    }
    return text + rest;
}
