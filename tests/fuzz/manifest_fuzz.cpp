// Properties of the manifest writer on random trees shaped like registrations: a tree with a
// link is refused; anything else is refused with a line, or is XML that expat, a parser of its
// own, reads whole as an assembly of the side-by-side namespace named for FILE, whose GUIDs,
// numbers and threading models have the forms the loader reads.

#include "core/capture/manifest_writer.h"
#include "core/utf8_text.h"
#include "property_check.h"

#include <expat.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

CaptureResult ManifestCapture(const std::vector<WrittenSection>& sections,
                              const CapturedServer& server) {
    return ManifestDocument(BuildCaptureModel(sections, server), CaptureFormatFor(".manifest"));
}

// The names the writer looks for, by the parent key's name, so that random trees often hold
// a registration; now and then a name from any list, or one XML cannot hold.
struct ChildNames {
    std::vector<std::u16string> parents;
    std::vector<std::u16string> children;
};
const std::u16string Guid = u"{6C1D5E2A-7B3F-4C88-9A10-2E4F6B8D0A11}";
const std::u16string OtherGuid = u"{6c1d5e2a-7b3f-4c88-9a10-2e4f6b8d0a12}";
const ChildNames KeyNames[] = {
    {{u"", u"Classes", u"Wow6432Node"},
     {u"CLSID", u"TypeLib", u"Interface", u"Viewer.1", u"Viewer", u".view", u"AppID",
      u"Wow6432Node", u"Software", u"Classes"}},
    {{u"Software"}, {u"Classes", u"Wow6432Node", u"Vendor"}},
    {{u"CLSID", u"Interface", u"TypeLib", u"AppID"}, {Guid, OtherGuid, u"{not a GUID}"}},
    {{Guid, OtherGuid},
     {u"InprocServer32", u"ProgID", u"VersionIndependentProgID", u"TypeLib",
      u"Implemented Categories", u"LocalServer32", u"ProxyStubClsid32", u"NumMethods",
      u"BaseInterface", u"1.0", u"a.1f", u"10000.0"}},
    {{u"1.0", u"a.1f", u"10000.0"}, {u"0", u"9", u"FLAGS", u"HELPDIR"}},
    {{u"0", u"9"}, {u"win32", u"win64"}},
    {{u"Viewer.1", u"Viewer"}, {u"CLSID", u"CurVer", u"shell"}},
    {{}, {u"A&B<\"'>", u"\u00E9\U0001F600", u"x\xFFFFy", u"x\xDC00", u"Other"}},
};
constexpr std::size_t KeyNameLists = sizeof KeyNames / sizeof KeyNames[0];

std::u16string ChildName(FuzzedDataProvider& input, const std::u16string& parent) {
    std::size_t list = KeyNameLists - 1;
    for (std::size_t index = 0; index < KeyNameLists; ++index) {
        for (const std::u16string& name : KeyNames[index].parents) {
            list = name == parent ? index : list;
        }
    }
    if (input.ConsumeIntegralInRange(0, 15) == 0) {
        list = input.ConsumeIntegralInRange<std::size_t>(0, KeyNameLists - 1);
    }
    const std::vector<std::u16string>& names = KeyNames[list].children;
    return names[input.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)];
}

const std::u16string ValueNames[] = {u"", u"", u"ThreadingModel", u"AppID", u"Version", u"a&b"};

const std::u16string Texts[] = {u"C:\\Viewer\\viewer.dll",
                                u"c:/viewer/VIEWER.DLL",
                                u"C:\\Viewer\\viewer.tlb",
                                u"C:\\Viewer\\viewer.dll\\2",
                                u"C:\\Other\\x.dll",
                                u"C:\\Viewer\\",
                                u"C:\\Viewer\\Help",
                                u"C:\\VIEWER~1\\VIEWER~1.DLL",
                                u"viewer.dll",
                                u"C:\\Viewer\\A&B <\"q\">.dll",
                                Guid,
                                OtherGuid,
                                u"{00020424-0000-0000-C000-000000000046}",
                                u"Apartment",
                                u"both",
                                u"Single",
                                u"12",
                                u"99",
                                u"8",
                                u"Viewer.1",
                                u"line\r\nnext\ttab",
                                u"\u00E9\U0001F600",
                                u"",
                                u"x\xFFFEy",
                                u"x\x01"};

const std::u16string Files[] = {u"D:\\Out\\viewer.sxs.manifest",
                                u"viewer.SXS.MANIFEST",
                                u"D:\\Out\\viewer.manifest",
                                u".manifest",
                                u"D:/a&b.manifest",
                                u"x\xD800.manifest"};

const std::u16string SectionPaths[] = {u"HKEY_CLASSES_ROOT", u"HKEY_LOCAL_MACHINE",
                                       u"HKEY_CURRENT_USER\\Software\\Classes",
                                       u"HKEY_CURRENT_USER", u"HKEY_USERS"};

std::vector<std::uint8_t> Utf16Data(const std::u16string& text, bool terminated) {
    std::vector<std::uint8_t> data;
    for (char16_t unit : terminated ? text + u'\0' : text) {
        data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        data.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return data;
}

// The default value a key of that name holds in a registration, or the threading model.
struct KeyValues {
    std::vector<std::u16string> keys;
    std::u16string valueName;
    std::vector<std::u16string> texts;
};
const KeyValues LikelyValues[] = {
    {{u"InprocServer32", u"win32", u"win64"},
     u"",
     {u"C:\\Viewer\\viewer.dll", u"C:\\Viewer\\viewer.tlb", u"C:\\Viewer\\viewer.dll\\2",
      u"C:\\Other\\x.dll"}},
    {{u"InprocServer32"}, u"ThreadingModel", {u"Apartment", u"both", u"Single"}},
    {{u"ProgID", u"VersionIndependentProgID", u"CurVer"}, u"", {u"Viewer.1", u"Viewer"}},
    {{u"CLSID", u"ProxyStubClsid32", u"BaseInterface", u"TypeLib"}, u"", {Guid, OtherGuid}},
    {{u"FLAGS", u"NumMethods"}, u"", {u"12", u"99", u"7"}},
    {{u"HELPDIR"}, u"", {u"C:\\Viewer\\", u"C:\\Viewer\\Help", u"D:\\Help"}},
};

RegistryValueData ValueFrom(FuzzedDataProvider& input, const std::u16string& key) {
    RegistryValueData value;
    value.type = RegString;
    if (input.ConsumeIntegralInRange(0, 3) != 0) {
        for (const KeyValues& likely : LikelyValues) {
            for (const std::u16string& name : likely.keys) {
                if (name == key && input.ConsumeBool()) {
                    value.name = likely.valueName;
                    const std::size_t pick =
                        input.ConsumeIntegralInRange<std::size_t>(0, likely.texts.size() - 1);
                    value.data = Utf16Data(likely.texts[pick], true);
                    return value;
                }
            }
        }
    }
    value.name = input.PickValueInArray(ValueNames);
    value.type = input.ConsumeIntegralInRange(0, 7) == 0 ? RegDword : RegString;
    if (input.ConsumeIntegralInRange(0, 7) == 0) {
        value.data = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange(0, 9));
    } else {
        value.data = Utf16Data(input.PickValueInArray(Texts), input.ConsumeBool());
    }
    return value;
}

RegistryTree TreeFrom(FuzzedDataProvider& input, std::u16string name, int depth) {
    RegistryTree tree;
    tree.name = std::move(name);
    if (input.ConsumeIntegralInRange(0, 127) == 0) {
        tree.link = true;
        return tree;
    }
    for (int value = input.ConsumeIntegralInRange(0, 3); value > 0; --value) {
        tree.values.push_back(ValueFrom(input, tree.name));
    }
    for (int subkey = depth == 0 ? 0 : input.ConsumeIntegralInRange(0, 3); subkey > 0; --subkey) {
        tree.subkeys.push_back(TreeFrom(input, ChildName(input, tree.name), depth - 1));
    }
    return tree;
}

bool HoldsLink(const RegistryTree& tree) {
    if (tree.link) {
        return true;
    }
    for (const RegistryTree& subkey : tree.subkeys) {
        if (HoldsLink(subkey)) {
            return true;
        }
    }
    return false;
}

bool OnOneLine(const std::string& line) {
    for (char character : line) {
        if (static_cast<unsigned char>(character) < 0x20) {
            return false;
        }
    }
    return !line.empty();
}

bool IsGuid(const char* text) {
    if (std::strlen(text) != 38 || text[0] != '{' || text[37] != '}') {
        return false;
    }
    for (int index = 1; index < 37; ++index) {
        const bool dash = index == 9 || index == 14 || index == 19 || index == 24;
        if (dash != (text[index] == '-') || (!dash && !std::isxdigit(text[index]))) {
            return false;
        }
    }
    return true;
}

bool IsNumber(const char* text, unsigned long limit) {
    char* end = nullptr;
    return std::isdigit(text[0]) && std::strtoul(text, &end, 10) <= limit && *end == '\0';
}

bool IsLibraryVersion(const char* text) {
    const char* dot = std::strchr(text, '.');
    return dot != nullptr && IsNumber(std::string(text, dot).c_str(), 0xFFFF) &&
           IsNumber(dot + 1, 0xFFFF);
}

struct Document {
    std::string expectedName;
    int depth = 0;
    bool sawRoot = false;
    bool sawIdentity = false;
};

const char Namespace[] = "urn:schemas-microsoft-com:asm.v1|";

void CheckAttribute(const char* name, const char* value) {
    if (!std::strcmp(name, "clsid") || !std::strcmp(name, "tlbid") || !std::strcmp(name, "iid") ||
        !std::strcmp(name, "proxyStubClsid32") || !std::strcmp(name, "baseInterface")) {
        Check(IsGuid(value), "every GUID of the manifest is one in braces");
    } else if (!std::strcmp(name, "numMethods")) {
        Check(IsNumber(value, 0xFFFFFFFF), "a number of methods is a decimal number");
    } else if (!std::strcmp(name, "threadingModel")) {
        Check(!std::strcmp(value, "Apartment") || !std::strcmp(value, "Free") ||
                  !std::strcmp(value, "Both") || !std::strcmp(value, "Neutral"),
              "a threading model is one a manifest names");
    }
}

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& document = *static_cast<Document*>(data);
    const std::string element(name);
    Check(element.rfind(Namespace, 0) == 0, "every element is in the side-by-side namespace");
    const std::string local = element.substr(std::strlen(Namespace));
    if (document.depth == 0) {
        Check(local == "assembly", "the root element is the assembly");
        document.sawRoot = true;
    }
    if (local == "assemblyIdentity") {
        Check(document.depth == 1 && !document.sawIdentity, "one identity, of the assembly");
        document.sawIdentity = true;
    }
    for (const XML_Char** attribute = attributes; *attribute != nullptr; attribute += 2) {
        if (local == "assemblyIdentity" && !std::strcmp(attribute[0], "name")) {
            Check(document.expectedName == attribute[1], "the assembly is named for FILE");
        } else if (local == "typelib" && !std::strcmp(attribute[0], "version")) {
            Check(IsLibraryVersion(attribute[1]), "a library's version is decimal major.minor");
        } else {
            CheckAttribute(attribute[0], attribute[1]);
        }
    }
    ++document.depth;
}

void XMLCALL EndElement(void* data, const XML_Char*) { --static_cast<Document*>(data)->depth; }

// FILE's name without its folder and its .manifest, as the assembly must be named.
std::string NameFor(const std::u16string& file) {
    std::string name = Utf8FromUtf16(file.substr(file.find_last_of(u"\\/") + 1));
    return name.substr(0, name.size() - std::strlen(".manifest"));
}

void CheckDocument(const CaptureDocument& document, const std::u16string& file) {
    Document read;
    read.expectedName = NameFor(file);
    XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
    XML_SetUserData(parser, &read);
    XML_SetElementHandler(parser, StartElement, EndElement);
    const XML_Status status =
        XML_Parse(parser, document.bytes.data(), static_cast<int>(document.bytes.size()), XML_TRUE);
    XML_ParserFree(parser);
    Check(status == XML_STATUS_OK, "expat reads the whole manifest as well-formed XML");
    Check(read.sawRoot && read.sawIdentity, "the manifest is an assembly with its identity");
    for (const std::string& line : document.leftOut) {
        Check(OnOneLine(line) && (line.rfind("left out of the manifest, ", 0) == 0 ||
                                  line.rfind("in the manifest without ", 0) == 0),
              "each line of what is left out is one line saying so");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<RegistryTree> trees;
    std::vector<std::u16string> paths;
    for (int section = input.ConsumeIntegralInRange(1, 3); section > 0; --section) {
        paths.push_back(input.PickValueInArray(SectionPaths));
        trees.push_back(TreeFrom(input, u"", 6));
    }
    std::vector<WrittenSection> sections;
    bool link = false;
    for (std::size_t index = 0; index < trees.size(); ++index) {
        sections.push_back({paths[index], &trees[index]});
        link = link || HoldsLink(trees[index]);
    }
    CapturedServer server;
    server.path = u"C:\\Viewer\\viewer.dll";
    server.shortPath = input.ConsumeBool() ? u"C:\\VIEWER~1\\VIEWER~1.DLL" : u"";
    server.version = input.ConsumeBool() ? u"1.2.3.4" : u"";
    server.machine =
        input.ConsumeBool() ? CapturedServer::Machine::Amd64 : CapturedServer::Machine::X86;
    server.file = input.ConsumeBool() ? Files[0] : input.PickValueInArray(Files);

    const CaptureResult result = ManifestCapture(sections, server);
    if (const auto* refusal = std::get_if<CaptureRefusal>(&result)) {
        Check(OnOneLine(refusal->line), "a refusal says why on one line");
        return 0;
    }
    Check(!link, "a tree with a link is refused");
    CheckDocument(std::get<CaptureDocument>(result), server.file);
    return 0;
}
