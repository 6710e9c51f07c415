#pragma once

#include <string>

// Expected texts written once for both builds: every {HEX} becomes that address widened with
// zeros to this build's digits (8 or 16), and every {address} a regular expression for any
// address as the tool writes it.
std::string AddressesOfThisBuild(const std::string& text);
