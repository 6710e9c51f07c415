// Creates the sample class by ProgID or by CLSID and prints the greeting it gives.
//   comenrol_sample_client Comenrol.Sample
//   comenrol_sample_client {2672708F-417A-400D-AC65-6809F91E42F6}

#include "com_ownership.h"
#include "comenrol_sample.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

enum ClientExitStatus : int { ClientSucceeded = 0, ClientFailed = 1, ClientWrongUse = 2 };

std::string SystemText(HRESULT result) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message(text != nullptr ? text : "", length);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

// Wine has no system text for the OLE codes a client of an unregistered class meets.
std::string Description(HRESULT result) {
    if (std::string text = SystemText(result); !text.empty()) {
        return text;
    }
    switch (result) {
    case REGDB_E_CLASSNOTREG:
        return "REGDB_E_CLASSNOTREG: class not registered";
    case CO_E_CLASSSTRING:
        return "CO_E_CLASSSTRING: invalid class string";
    default:
        return "no system text for it";
    }
}

int Fail(const char* step, HRESULT result) {
    std::fprintf(stderr, "comenrol_sample_client: %s failed: 0x%08lX %s\n", step,
                 static_cast<unsigned long>(result), Description(result).c_str());
    return ClientFailed;
}

std::wstring Widen(const char* text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(length > 0 ? length : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.resize(wide.size() - 1);
    return wide;
}

std::string Narrow(const wchar_t* text, UINT codePage) {
    const int length = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(length > 0 ? length : 1, '\0');
    WideCharToMultiByte(codePage, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(narrow.size() - 1);
    return narrow;
}

int CreateAndGreet(const char* classArgument) {
    const std::wstring classText = Widen(classArgument);
    CLSID clsid;
    if (classText.size() > 0 && classText.front() == L'{') {
        if (const HRESULT result = CLSIDFromString(classText.c_str(), &clsid); FAILED(result)) {
            return Fail("CLSIDFromString", result);
        }
    } else if (const HRESULT result = CLSIDFromProgID(classText.c_str(), &clsid); FAILED(result)) {
        return Fail("CLSIDFromProgID", result);
    }

    InterfaceReference<ISampleGreeting> greeting;
    if (const HRESULT result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER,
                                                IID_ISampleGreeting, greeting.Receive());
        FAILED(result)) {
        return Fail("CoCreateInstance", result);
    }
    OwnedBstr text;
    if (const HRESULT result = greeting->Greet(text.Receive()); FAILED(result)) {
        return Fail("ISampleGreeting::Greet", result);
    }
    const UINT codePage = GetConsoleOutputCP() != 0 ? GetConsoleOutputCP() : CP_ACP;
    std::printf("%s\n", Narrow(text.Get() != nullptr ? text.Get() : L"", codePage).c_str());
    return ClientSucceeded;
}

}  // namespace

int main(int argumentCount, char** arguments) {
    if (argumentCount != 2) {
        std::fprintf(stderr, "usage: comenrol_sample_client ProgID|{CLSID}\n");
        return ClientWrongUse;
    }
    ComApartment apartment;
    if (FAILED(apartment.Result())) {
        return Fail("CoInitializeEx", apartment.Result());
    }
    return CreateAndGreet(arguments[1]);
}
