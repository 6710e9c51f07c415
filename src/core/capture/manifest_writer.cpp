#include "core/capture/manifest_writer.h"

#include "core/capture/capture_lines.h"
#include "core/capture/manifest_entries.h"
#include "core/capture/reg_file_limits.h"
#include "core/shown_name.h"
#include "core/utf8_text.h"
#include "core/capture/xml_text.h"
#include "core/windows_case.h"

namespace {

const std::u16string ManifestExtension = u".manifest";
const char LineEnd[] = "\r\n";

// FILE's own name without its folder and without .manifest.
std::u16string AssemblyName(const std::u16string& file) {
    const std::size_t slash = file.find_last_of(u"\\/");
    std::u16string name = slash == std::u16string::npos ? file : file.substr(slash + 1);
    if (name.size() >= ManifestExtension.size() &&
        SameWindowsName(name.substr(name.size() - ManifestExtension.size()), ManifestExtension)) {
        name.resize(name.size() - ManifestExtension.size());
    }
    return name;
}

// Why an assembly of this name cannot be written, or nothing. The loader looks for NAME.dll
// before NAME.manifest, so a file of that name beside the manifest would be taken for it.
std::optional<std::string> NameRefusal(const std::u16string& name, const ManifestEntries& entries,
                                       const CaptureFormat& format) {
    const std::string shown = Utf8FromUtf16(ShownName(name));
    if (name.empty() || !XmlCanHold(name)) {
        return NothingCaptured("a manifest's file name must hold the assembly's name before "
                               ".manifest, and \"" +
                               shown + "\" cannot be one");
    }
    for (const ManifestFile& file : entries.files) {
        if (SameWindowsName(file.name, name + u".dll")) {
            return NothingCaptured("the loader would take " + Utf8FromUtf16(file.name) +
                                   " for the assembly " + shown +
                                   ": give the manifest another name, e.g. " + shown +
                                   ".sxs.manifest");
        }
        if (file.name.empty() || !XmlCanHold(file.name)) {
            return CannotHold(format, "the file name \"" + Utf8FromUtf16(ShownName(file.name)) +
                                          "\"");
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

CaptureResult ManifestDocument(const CaptureModel& model, const CaptureFormat& format) {
    if (const std::optional<RegFileRefusal> refusal = FirstRefusal(model)) {
        return CaptureRefusal{RefusalLine(*refusal, format)};
    }
    const ManifestEntries entries = ReadManifestEntries(model, format);
    if (entries.refusal) {
        return CaptureRefusal{*entries.refusal};
    }
    const CapturedServer& server = model.server;
    const std::u16string name = AssemblyName(server.file);
    if (const std::optional<std::string> refusal = NameRefusal(name, entries, format)) {
        return CaptureRefusal{*refusal};
    }
    if (!XmlCanHold(server.version)) {
        return CaptureRefusal{CannotHold(format, "the server's version")};
    }
    return CaptureDocument{ManifestText(name, server, entries), entries.leftOut};
}
