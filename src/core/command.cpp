#include "core/command.h"

#include "core/capture/capture_formats.h"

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

// The switches given so far that put nothing of their own into the command.
struct SwitchesGiven {
    bool registration = false;
    bool unregistration = false;
    bool capture = false;
    bool silent = false;
    std::string skipRegistration;  // /n as given, empty when not given
};

// Takes one switch into command; gives what makes it wrong use, to follow the argument in the
// line, or nothing.
std::string TakeSwitch(const std::string& argument, Command& command, SwitchesGiven& given) {
    const std::string upperCased = UpperCaseAscii(argument);
    bool repeated = false;
    const auto take = [&repeated](bool& switchGiven) {
        repeated = switchGiven;
        switchGiven = true;
    };
    if (upperCased == "/R") {
        take(given.registration);
    } else if (upperCased == "/U") {
        take(given.unregistration);
    } else if (upperCased == "/USER") {
        take(command.perUser);
    } else if (upperCased == "/OLE") {
        take(command.initializeOle);
    } else if (upperCased == "/S") {
        // There is never a message box to silence.
        take(given.silent);
    } else if (IsInstallSwitch(upperCased)) {
        repeated = command.install.has_value();
        command.install = InstallRequest{
            upperCased == "/I" ? std::string() : argument.substr(InstallPrefix.size()), true};
    } else if (upperCased == "/N") {
        repeated = !given.skipRegistration.empty();
        given.skipRegistration = argument;
    } else if (IsCaptureSwitch(upperCased)) {
        take(given.capture);
        command.captureFile = argument.substr(CapturePrefix.size());
        if (!repeated && command.captureFile->empty()) {
            return "needs a file name after the colon";
        }
        // Windows drops these from a file's name, so FILE would be written under another name,
        // in the format of another extension or over another file.
        if (!repeated && (command.captureFile->back() == '.' || command.captureFile->back() == ' ')) {
            return std::string("ends in a ") + (command.captureFile->back() == '.' ? "dot" : "space") +
                   ", which Windows drops from a file's name";
        }
    } else {
        return "is not a switch of comenrol";
    }
    if (repeated) {
        return "is given more than once";
    }
    if (given.registration && given.unregistration) {
        return std::string("cannot go with ") + (upperCased == "/R" ? "'/u'" : "'/r'");
    }
    if (given.capture && given.unregistration) {
        return std::string("cannot go with ") + (upperCased == "/U" ? "'/capture:'" : "'/u'");
    }
    return "";
}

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
    const auto wrongUse = [anyOption](const std::string& reason) {
        return WrongUse(anyOption ? reason : std::string());
    };
    SwitchesGiven given;
    for (std::size_t index = 0; index + 1 < arguments.size(); ++index) {
        const std::string wrong = TakeSwitch(arguments[index], command, given);
        if (!wrong.empty()) {
            return wrongUse(Quoted(arguments[index]) + " " + wrong);
        }
    }
    if (!given.skipRegistration.empty()) {
        if (!command.install) {
            return wrongUse(Quoted(given.skipRegistration) +
                            " goes only with '/i': without DllInstall it leaves nothing to call");
        }
        command.install->withRegistration = false;
    }
    command.operation = given.unregistration ? Operation::Unregister : Operation::Register;
    command.library = arguments.back();
    return command;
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
        "  /capture:FILE  register into scratch keys and write what the server wrote to FILE,",
        "                 in the format its extension picks; the registry is left as it was:",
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
    std::size_t at = 0;
    while (lines[at].rfind("  /ole", 0) != 0) {
        ++at;
    }
    for (const CaptureFormat& format : CaptureFormats()) {
        std::string line = std::string("                   ") + format.extension;
        line.resize(line.size() < 30 ? 30 : line.size(), ' ');
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at++), line + format.help);
    }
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
            if (row.status == ExitStatus::KeysNotKept) {
                all.push_back("     with /capture:, what FILE's format leaves out:");
                for (const CaptureFormat& format : CaptureFormats()) {
                    if (format.leftOut != nullptr) {
                        all.push_back(std::string("       ") + format.extension + ": " +
                                      format.leftOut);
                    }
                }
            }
        }
        return all;
    }();
    return lines;
}
