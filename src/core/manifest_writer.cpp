#include "core/manifest_writer.h"

#include "core/manifest_entries.h"
#include "core/reg_file_limits.h"
#include "core/shown_name.h"
#include "core/utf8_text.h"
#include "core/xml_text.h"

namespace {

const std::u16string ManifestExtension = u".manifest";
const char LineEnd[] = "\r\n";

std::u16string Folded(std::u16string text) {
    for (char16_t& character : text) {
        if (character >= u'a' && character <= u'z') {
            character = static_cast<char16_t>(character - 0x20);
        }
    }
    return text;
}

// FILE's own name without its folder and without .manifest.
std::u16string AssemblyName(const std::u16string& file) {
    const std::size_t slash = file.find_last_of(u"\\/");
    std::u16string name = slash == std::u16string::npos ? file : file.substr(slash + 1);
    if (name.size() >= ManifestExtension.size() &&
        Folded(name.substr(name.size() - ManifestExtension.size())) == Folded(ManifestExtension)) {
        name.resize(name.size() - ManifestExtension.size());
    }
    return name;
}

// Why an assembly of this name cannot be written, or nothing. The loader looks for NAME.dll
// before NAME.manifest, so a file of that name beside the manifest would be taken for it.
std::optional<std::string> NameRefusal(const std::u16string& name, const ManifestEntries& entries) {
    const std::string shown = Utf8FromUtf16(ShownName(name));
    if (name.empty() || !XmlCanHold(name)) {
        return "nothing captured, a manifest's file name must hold the assembly's name before "
               ".manifest, and \"" +
               shown + "\" cannot be one";
    }
    for (const ManifestFile& file : entries.files) {
        if (Folded(file.name) == Folded(name + u".dll")) {
            return "nothing captured, the loader would take " +
                   Utf8FromUtf16(ShownName(file.name)) + " for the assembly " + shown +
                   ": give the manifest another name, e.g. " + shown + ".sxs.manifest";
        }
        if (file.name.empty() || !XmlCanHold(file.name)) {
            return "nothing captured, a manifest cannot hold the file name \"" +
                   Utf8FromUtf16(ShownName(file.name)) + "\"";
        }
    }
    return std::nullopt;
}

// An attribute, left out when empty unless the schema requires it.
std::string Attribute(const char* name, const std::u16string& value, bool required = false) {
    if (value.empty() && !required) {
        return {};
    }
    return std::string(" ") + name + "=\"" + XmlAttributeValue(value) + "\"";
}

std::string ClassElement(const ManifestClass& entry) {
    std::string text =
        "    <comClass" + Attribute("clsid", entry.clsid, true) +
        Attribute("threadingModel", entry.threadingModel) + Attribute("progid", entry.progid) +
        Attribute("description", entry.description) + Attribute("tlbid", entry.tlbid);
    if (entry.otherProgids.empty()) {
        return text + "/>" + LineEnd;
    }
    text += std::string(">") + LineEnd;
    for (const std::u16string& progid : entry.otherProgids) {
        text += "      <progid>" + XmlAttributeValue(progid) + "</progid>" + LineEnd;
    }
    return text + "    </comClass>" + LineEnd;
}

std::string LibraryElement(const ManifestTypeLibrary& library) {
    return "    <typelib" + Attribute("tlbid", library.tlbid, true) +
           Attribute("version", library.version, true) +
           Attribute("helpdir", library.helpdir, true) +
           Attribute("resourceid", library.resourceid) + Attribute("flags", library.flags) + "/>" +
           LineEnd;
}

std::string InterfaceElement(const char* element, const char* indent,
                             const ManifestInterface& entry, bool nameRequired) {
    return std::string(indent) + "<" + element + Attribute("iid", entry.iid, true) +
           Attribute("name", entry.name, nameRequired) + Attribute("tlbid", entry.tlbid) +
           Attribute("proxyStubClsid32", entry.proxyStubClsid32) +
           Attribute("numMethods", entry.numMethods) +
           Attribute("baseInterface", entry.baseInterface) + "/>" + LineEnd;
}

std::string FileElement(const ManifestFile& file) {
    std::string text = "  <file" + Attribute("name", file.name, true);
    if (file.classes.empty() && file.typeLibraries.empty() && file.proxyStubs.empty()) {
        return text + "/>" + LineEnd;
    }
    text += std::string(">") + LineEnd;
    for (const ManifestClass& entry : file.classes) {
        text += ClassElement(entry);
    }
    for (const ManifestTypeLibrary& library : file.typeLibraries) {
        text += LibraryElement(library);
    }
    for (const ManifestInterface& entry : file.proxyStubs) {
        text += InterfaceElement("comInterfaceProxyStub", "    ", entry, true);
    }
    return text + "  </file>" + LineEnd;
}

std::string ManifestText(const std::u16string& name, const CapturedServer& server,
                         const ManifestEntries& entries) {
    const bool amd64 = server.machine == CapturedServer::Machine::Amd64;
    std::string text =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>") + LineEnd +
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" "
        "manifestVersion=\"1.0\">" +
        LineEnd + "  <assemblyIdentity" + Attribute("type", u"win32") + Attribute("name", name) +
        Attribute("version", server.version.empty() ? u"1.0.0.0" : server.version) +
        Attribute("processorArchitecture", amd64 ? u"amd64" : u"x86") + "/>" + LineEnd;
    for (const ManifestFile& file : entries.files) {
        text += FileElement(file);
    }
    for (const ManifestInterface& entry : entries.externalProxyStubs) {
        text += InterfaceElement("comInterfaceExternalProxyStub", "  ", entry, false);
    }
    return text + "</assembly>" + LineEnd;
}

}  // namespace

CaptureResult ManifestDocument(const std::vector<RegFileSection>& sections,
                               const CapturedServer& server) {
    if (const std::optional<RegFileRefusal> refusal = FirstRefusal(sections)) {
        return CaptureRefusal{CaptureRefusalLine(*refusal, "a manifest")};
    }
    const ManifestEntries entries = ReadManifestEntries(sections, server);
    if (entries.refusal) {
        return CaptureRefusal{*entries.refusal};
    }
    const std::u16string name = AssemblyName(server.file);
    if (const std::optional<std::string> refusal = NameRefusal(name, entries)) {
        return CaptureRefusal{*refusal};
    }
    if (!XmlCanHold(server.version)) {
        return CaptureRefusal{"nothing captured, a manifest cannot hold the server's version"};
    }
    return CaptureDocument{ManifestText(name, server, entries), entries.leftOut};
}
