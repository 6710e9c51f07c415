#pragma once

// The parsed command rendered back into arguments and compared, for the tests' round trips.
// Pure, so that the fuzz targets build it natively too.

#include "core/command.h"

#include <string>
#include <vector>

// Whether argument is the switch, in any case.
bool IsSwitch(const std::string& argument, const char* upperCaseLiteral);

// Field by field: a new option's field belongs here too, or the round trip cannot see it.
bool operator==(const InstallRequest& left, const InstallRequest& right);
bool operator==(const Command& left, const Command& right);

// Arguments that parse back into command, for every form ParseCommand accepts. Wrong use has
// none of its own and gives none.
std::vector<std::string> CommandArguments(const Command& command);
