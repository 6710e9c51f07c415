#include "core/command.h"

#include "core/exit_status.h"

const char* const UsageLine = "comenrol [/r|/u] dllname";

std::string UpperCaseAscii(std::string text) {
    for (char& byte : text) {
        if (byte >= 'a' && byte <= 'z') {
            byte = static_cast<char>(byte - 0x20);
        }
    }
    return text;
}

bool IsSwitch(const std::string& argument, const char* upperCaseLiteral) {
    return UpperCaseAscii(argument) == upperCaseLiteral;
}

namespace {

const std::string CapturePrefix = "/CAPTURE:";
const std::string InstallPrefix = "/I:";

bool HasPrefix(const std::string& upperCased, const std::string& prefix) {
    return upperCased.compare(0, prefix.size(), prefix) == 0;
}

bool IsCaptureSwitch(const std::string& upperCased) { return HasPrefix(upperCased, CapturePrefix); }

bool IsInstallSwitch(const std::string& upperCased) {
    return upperCased == "/I" || HasPrefix(upperCased, InstallPrefix);
}

bool IsOptionSwitch(const std::string& upperCased) {
    return upperCased == "/USER" || upperCased == "/OLE" || upperCased == "/?" ||
           upperCased == "/S" || upperCased == "/N" || IsCaptureSwitch(upperCased) ||
           IsInstallSwitch(upperCased);
}

Command WrongUse(std::string reason) {
    Command command;
    command.operation = Operation::WrongUse;
    command.wrongUseReason = std::move(reason);
    return command;
}

std::string Quoted(const std::string& argument) { return "'" + argument + "'"; }

}  // namespace

Command ParseCommand(const std::vector<std::string>& arguments) {
    Command command;
    if (arguments.empty()) {
        return command;
    }
    if (arguments.size() == 1) {
        command.operation = arguments[0] == "/?" ? Operation::Help : Operation::Register;
        if (command.operation == Operation::Register) {
            command.library = arguments[0];
        }
        return command;
    }

    bool anyOption = false;
    for (std::size_t index = 0; index + 1 < arguments.size(); ++index) {
        anyOption = anyOption || IsOptionSwitch(UpperCaseAscii(arguments[index]));
    }
    // A command line of the forms without options, which regsvr32 users type, is answered with
    // the usage line alone, as regsvr32 answers it.
    auto wrongUse = [anyOption](const std::string& reason) {
        return WrongUse(anyOption ? reason : std::string());
    };

    bool registerGiven = false;
    bool unregisterGiven = false;
    bool captureGiven = false;
    bool silentGiven = false;
    std::string skipRegistrationSwitch;
    for (std::size_t index = 0; index + 1 < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        const std::string upperCased = UpperCaseAscii(argument);
        bool repeated = false;
        if (upperCased == "/R") {
            repeated = registerGiven;
            registerGiven = true;
        } else if (upperCased == "/U") {
            repeated = unregisterGiven;
            unregisterGiven = true;
        } else if (upperCased == "/USER") {
            repeated = command.perUser;
            command.perUser = true;
        } else if (upperCased == "/OLE") {
            repeated = command.initializeOle;
            command.initializeOle = true;
        } else if (upperCased == "/S") {
            // There is never a message box to silence.
            repeated = silentGiven;
            silentGiven = true;
        } else if (IsInstallSwitch(upperCased)) {
            repeated = command.callInstall;
            command.callInstall = true;
            command.installCommandLine =
                upperCased == "/I" ? std::string() : argument.substr(InstallPrefix.size());
        } else if (upperCased == "/N") {
            repeated = command.skipRegistration;
            command.skipRegistration = true;
            skipRegistrationSwitch = argument;
        } else if (IsCaptureSwitch(upperCased)) {
            repeated = captureGiven;
            captureGiven = true;
            command.captureFile = argument.substr(CapturePrefix.size());
            if (!repeated && command.captureFile.empty()) {
                return wrongUse(Quoted(argument) + " needs a file name after the colon");
            }
        } else {
            return wrongUse(Quoted(argument) + " is not a switch of comenrol");
        }
        if (repeated) {
            return wrongUse(Quoted(argument) + " is given more than once");
        }
        if (registerGiven && unregisterGiven) {
            return wrongUse(Quoted(argument) + " cannot go with " +
                            (upperCased == "/R" ? "'/u'" : "'/r'"));
        }
        if (captureGiven && unregisterGiven) {
            return wrongUse(Quoted(argument) + " cannot go with " +
                            (upperCased == "/U" ? "'/capture:'" : "'/u'"));
        }
    }
    if (command.skipRegistration && !command.callInstall) {
        return wrongUse(Quoted(skipRegistrationSwitch) +
                        " goes only with '/i': without DllInstall it leaves nothing to call");
    }
    command.operation = captureGiven      ? Operation::Capture
                        : unregisterGiven ? Operation::Unregister
                                          : Operation::Register;
    command.library = arguments.back();
    return command;
}

namespace {

// The options that are switches of their own, in the order they are written back.
struct OptionSwitch {
    const char* text;
    bool Command::*given;
};

const OptionSwitch optionSwitches[] = {
    {"/user", &Command::perUser},
    {"/ole", &Command::initializeOle},
};

}  // namespace

bool operator==(const Command& left, const Command& right) {
    return left.operation == right.operation && left.library == right.library &&
           left.perUser == right.perUser && left.initializeOle == right.initializeOle &&
           left.captureFile == right.captureFile && left.callInstall == right.callInstall &&
           left.installCommandLine == right.installCommandLine &&
           left.skipRegistration == right.skipRegistration &&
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
        arguments.push_back("/r");
        break;
    case Operation::Unregister:
        arguments.push_back("/u");
        break;
    case Operation::Capture:
        arguments.push_back("/capture:" + command.captureFile);
        break;
    }
    for (const OptionSwitch& option : optionSwitches) {
        if (command.*option.given) {
            arguments.push_back(option.text);
        }
    }
    if (command.callInstall) {
        arguments.push_back(
            command.installCommandLine.empty() ? "/i" : "/i:" + command.installCommandLine);
    }
    if (command.skipRegistration) {
        arguments.push_back("/n");
    }
    arguments.push_back(command.library);
    return arguments;
}

namespace {

std::vector<std::string> SwitchLines() {
    std::vector<std::string> lines = {
        "comenrol [/r|/u] [/user] [/ole] dllname",
        "comenrol /capture:FILE [/user] [/ole] dllname",
        "comenrol /?",
        "  a form with dllname also takes regsvr32's [/s] [/i[:cmdline] [/n]] before it",
        "",
        "  /r             register (the default): DllRegisterServerForUser, else DllRegisterServer",
        "  /u             unregister: DllUnregisterServerForUser, else DllUnregisterServer",
        "  /user          a server that registers only machine-wide is registered for the",
        "                 current user instead; nothing under HKEY_LOCAL_MACHINE changes",
        "  /capture:FILE  register into scratch keys and write what the server wrote to FILE",
        "                 as a .reg file; the registry is left as it was",
        "  /ole           initialise COM (OleInitialize) before the server is loaded",
        "  /s             accepted and ignored: comenrol shows no message boxes",
        "  /i[:cmdline]   also call DllInstall(TRUE, cmdline) after registering, or",
        "                 DllInstall(FALSE, cmdline) before unregistering; /i passes \"\"",
        "  /n             with /i: call DllInstall alone, not the register or unregister",
        "                 entry point",
        "  /?             this help",
        "",
        "exit status:",
    };
    return lines;
}

}  // namespace

const std::vector<std::string>& HelpLines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> all = SwitchLines();
        for (const ExitStatusRow& row : ExitStatuses) {
            all.push_back("  " + std::to_string(ExitStatusNumber(row.status)) + "  " + row.help[0]);
            if (row.help[1] != nullptr) {
                all.push_back(std::string("     ") + row.help[1]);
            }
        }
        return all;
    }();
    return lines;
}
