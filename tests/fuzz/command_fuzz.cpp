// Properties of the switch parser on any list of arguments: what it accepts renders back into
// arguments that parse into the same form, and what it rejects names the offending argument.

#include "command_arguments.h"
#include "core/command.h"
#include "property_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The splitter never gives an argument holding a zero byte, so zeros separate them here.
std::vector<std::string> ArgumentsOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments;
    if (size == 0) {
        return arguments;
    }
    arguments.emplace_back();
    for (std::size_t index = 0; index < size; ++index) {
        if (data[index] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back() += static_cast<char>(data[index]);
        }
    }
    return arguments;
}

// The switches that came with the options; wrong use without any of them says nothing but the
// usage line.
bool IsOptionSwitch(const std::string& argument) {
    const std::string upperCased = UpperCaseAscii(argument);
    return upperCased == "/USER" || upperCased == "/OLE" || upperCased == "/?" ||
           upperCased == "/S" || upperCased == "/N" || upperCased == "/I" ||
           upperCased.rfind("/I:", 0) == 0 || upperCased.rfind("/CAPTURE:", 0) == 0;
}

void CheckAccepted(const std::vector<std::string>& arguments, const Command& command) {
    Check(command.wrongUseReason.empty(), "an accepted command has no wrong-use reason");
    Check((command.operation == Operation::Usage) == arguments.empty(),
          "the usage line only for no arguments");
    if (!arguments.empty()) {
        Check(command.operation == Operation::Help || command.library == arguments.back(),
              "the library is the last argument");
    }
    Check(ParseCommand(CommandArguments(command)) == command,
          "the rendered command parses into the same form");
}

void CheckRejected(const std::vector<std::string>& arguments, const Command& command) {
    Check(arguments.size() >= 2, "wrong use needs two arguments or more");
    bool anyOption = false;
    bool named = false;
    for (std::size_t index = 0; index + 1 < arguments.size(); ++index) {
        anyOption = anyOption || IsOptionSwitch(arguments[index]);
        const std::string naming = "'" + arguments[index] + "' ";
        named = named || command.wrongUseReason.compare(0, naming.size(), naming) == 0;
    }
    Check(anyOption ? named : command.wrongUseReason.empty(),
          "wrong use names the offending argument");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> arguments = ArgumentsOf(data, size);
    const Command command = ParseCommand(arguments);
    if (command.operation == Operation::WrongUse) {
        CheckRejected(arguments, command);
    } else {
        CheckAccepted(arguments, command);
    }
    return 0;
}
