#include "command_arguments.h"

bool IsSwitch(const std::string& argument, const char* upperCaseLiteral) {
    return UpperCaseAscii(argument) == upperCaseLiteral;
}

bool operator==(const InstallRequest& left, const InstallRequest& right) {
    return left.commandLine == right.commandLine &&
           left.withRegistration == right.withRegistration;
}

bool operator==(const Command& left, const Command& right) {
    return left.operation == right.operation && left.library == right.library &&
           left.perUser == right.perUser && left.captureFile == right.captureFile &&
           left.install == right.install && left.initializeOle == right.initializeOle &&
           left.wrongUseReason == right.wrongUseReason;
}

std::vector<std::string> CommandArguments(const Command& command) {
    std::vector<std::string> arguments;
    // Always the operation's switch: a lone argument is the library, whatever it looks like.
    switch (command.operation) {
    case Operation::Usage:
    case Operation::WrongUse:
        return arguments;
    case Operation::Help:
        return {"/?"};
    case Operation::Register:
        arguments.push_back(command.captureFile ? "/capture:" + *command.captureFile : "/r");
        break;
    case Operation::Unregister:
        arguments.push_back("/u");
        break;
    }
    if (command.perUser) {
        arguments.push_back("/user");
    }
    if (command.initializeOle) {
        arguments.push_back("/ole");
    }
    if (command.install) {
        arguments.push_back(command.install->commandLine.empty()
                                ? "/i"
                                : "/i:" + command.install->commandLine);
        if (!command.install->withRegistration) {
            arguments.push_back("/n");
        }
    }
    arguments.push_back(command.library);
    return arguments;
}
