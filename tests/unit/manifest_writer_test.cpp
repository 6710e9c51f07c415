/*
 * Checks the side-by-side manifest written from captured registry keys. Small helpers build
 * registry trees, ManifestCapture turns them into a capture model and hands it to the writer, and
 * the result is either a document or a refusal. The entry cases compare the elements after the
 * assembly's identity and the lines about what was left out; two tests check the identity, and the
 * refusal cases check the one line given in place of a document. The helpers and constants build
 * on each other, so their order in the file matters.
 */
#include "core/capture/manifest_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Goes through the same two steps for every test here: the sections become a model, then the
// format found for the .manifest extension writes it. The sections hold pointers to trees, so the
// caller keeps those trees alive during the call.
CaptureResult ManifestCapture(const std::vector<WrittenSection>& sections,
                              const CapturedServer& server) {
    return ManifestDocument(BuildCaptureModel(sections, server), CaptureFormatFor(".manifest"));
}

// Gives the bytes as the registry stores a string: low byte first, with the terminating zero added
// here, so callers leave it out. For example u"A" becomes 41 00 00 00.
std::vector<std::uint8_t> Utf16Data(const std::u16string& text) {
    std::vector<std::uint8_t> data;
    for (char16_t character : text + u'\0') {
        data.push_back(static_cast<std::uint8_t>(character & 0xFF));
        data.push_back(static_cast<std::uint8_t>(character >> 8));
    }
    return data;
}

// An empty name stands for the key's default value.
RegistryValueData String(const std::u16string& name, const std::u16string& text) {
    return {name, RegString, Utf16Data(text)};
}

// Sets the name, values and subkeys only. Whether the key is a link stays at its default, and
// Linked changes that for the refusal cases.
RegistryTree Key(const std::u16string& name, std::vector<RegistryValueData> values = {},
                 std::vector<RegistryTree> subkeys = {}) {
    return {name, std::move(values), std::move(subkeys)};
}

// A key with only a default value, as most keys of a registration are.
RegistryTree Default(const std::u16string& name, const std::u16string& text,
                     std::vector<RegistryTree> subkeys = {}) {
    return Key(name, {String(u"", text)}, std::move(subkeys));
}

// The four ids differ in their last digit only. ProxyClass also serves as a second type library id
// in one case, since the writer needs no more than a different id there.
const std::u16string ViewerClass = u"{6C1D5E2A-7B3F-4C88-9A10-2E4F6B8D0A11}";
const std::u16string ProxyClass = u"{6C1D5E2A-7B3F-4C88-9A10-2E4F6B8D0A12}";
const std::u16string Library = u"{6C1D5E2A-7B3F-4C88-9A10-2E4F6B8D0A13}";
const std::u16string Iid = u"{6C1D5E2A-7B3F-4C88-9A10-2E4F6B8D0A14}";
// These two belong to Windows: the proxy/stub class that marshals interfaces by their type
// library, and the IDispatch interface.
const std::u16string Marshaler = u"{00020424-0000-0000-C000-000000000046}";
const std::u16string Dispatch = u"{00020400-0000-0000-C000-000000000046}";
// The server's folder is therefore C:\Viewer, and the cases measure "outside the server's folder"
// against it. A class file in C:\Viewer\sub counts as outside too, while a help folder below
// C:\Viewer is written as a relative path.
const std::u16string ServerPath = u"C:\\Viewer\\viewer.dll";

// An empty model adds no ThreadingModel value at all, which differs from a value with empty text.
// The writer matches the model in any case, so bOTH is written as Both. For none, or for Single,
// it writes the class without the attribute and adds a line that says so.
RegistryTree InprocServer(const std::u16string& file, const std::u16string& model) {
    std::vector<RegistryValueData> values = {String(u"", file)};
    if (!model.empty()) {
        values.push_back(String(u"ThreadingModel", model));
    }
    return Key(u"InprocServer32", std::move(values));
}

// Without a description the key has no default value, and the expected element then has no
// description attribute. Both branches name the vector type because a bare brace list cannot stand
// in a conditional expression.
RegistryTree ClassKey(const std::u16string& clsid, std::vector<RegistryTree> subkeys,
                      const std::u16string& description = u"") {
    return Key(clsid,
               description.empty() ? std::vector<RegistryValueData>{}
                                   : std::vector<RegistryValueData>{String(u"", description)},
               std::move(subkeys));
}

// The viewer's class in its file, apartment-threaded, with more subkeys.
RegistryTree Viewer(std::vector<RegistryTree> more = {}, const std::u16string& model = u"Apartment",
                    const std::u16string& file = ServerPath) {
    // The server's key goes in front, so the extra subkeys keep their own order behind it. The
    // lines about what is left out are expected in that order.
    more.insert(more.begin(), InprocServer(file, model));
    return Key(u"CLSID", {}, {ClassKey(ViewerClass, std::move(more))});
}

// The version is the name of a key and is read as hexadecimal major.minor, while the manifest gets
// decimal: a.1f becomes 10.31, and 1.a becomes 1.10, which is above 1.9. A name such as "one" is
// reported and its library is not written. The default text stays "Viewer 1.0" whatever the
// version.
RegistryTree LibraryKey(const std::u16string& version, std::vector<RegistryTree> subkeys) {
    return Key(u"TypeLib", {},
               {Key(Library, {}, {Default(version, u"Viewer 1.0", std::move(subkeys))})});
}

// Builds the two levels below a version: the language, 0 for neutral, and the platform, whose
// default value is the file. A file ending in \2 means resource 2 inside it, which the manifest
// gives as resourceid="2".
RegistryTree LibraryFile(const std::u16string& file) {
    return Key(u"0", {}, {Default(u"win32", file)});
}

// The manifest goes to another folder than the server's, so a mix-up of path and file would show.
// The version and machine are not set, which the test of the default identity relies on; tests
// that need others change the returned copy.
CapturedServer Server() {
    CapturedServer server;
    server.path = ServerPath;
    server.file = u"D:\\Out\\viewer.sxs.manifest";
    return server;
}

// Narrows each UTF-16 unit to one char, which is correct for ASCII only. The ids passed here are
// ASCII; a character above U+007F would not come out as UTF-8.
std::string Utf8(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The whole element that Viewer() leads to when nothing but the server and its model is
// registered. It is built from ViewerClass when the program starts, so it must stay below that
// constant.
const std::string ClassLine =
    "    <comClass clsid=\"" + Utf8(ViewerClass) + "\" threadingModel=\"Apartment\"/>\r\n";

// What the writer does with one classes root (HKEY_CLASSES_ROOT unless the case says otherwise):
// the elements after the assembly's identity, and the lines of what it leaves out.
struct EntryCase {
    const char* name;
    // The subkeys of the section's root, in registry order, which shows in the output: after the
    // class's own ProgID and its version-independent one, Viewer.Legacy comes before
    // Viewer.Current as their keys do. Viewer.Current has no CLSID of its own and reaches the
    // class through CurVer, by way of Viewer.Document.1.
    std::vector<RegistryTree> keys;
    // Compared byte for byte, indentation and line ends included. The server's file element is
    // expected even when nothing goes into it.
    std::string elements;
    // Compared as a whole and in order, so an extra line fails a case as much as an absent one. It
    // also holds notes on classes that are written, such as one without a threading model.
    std::vector<std::string> leftOut;
    // The path tells the writer where the classes begin. Under HKEY_LOCAL_MACHINE they lie in
    // Software\Classes, and keys beside it are reported: Vendor\Viewer and Vendor\Empty each get a
    // line, Vendor itself none. A Wow6432Node level is looked through, so the classes below it are
    // written as usual.
    std::u16string sectionPath = u"HKEY_CLASSES_ROOT";
    // Set only where a class is registered by the short path. C:\VIEWER~1\VIEWER~1.DLL is then
    // taken for viewer.dll because the server carries the same short form.
    std::u16string shortPath = u"";
};

class ManifestEntry : public testing::TestWithParam<EntryCase> {};

// Runs one case and cuts the part under test out of the document, so that the cases need not
// repeat the declaration, the assembly element and the identity.
TEST_P(ManifestEntry, IsWrittenOrNamedAsLeftOut) {
    // The root has no name of its own; the section's path names it in the reported lines.
    const RegistryTree root = Key(u"", {}, GetParam().keys);
    CapturedServer server = Server();
    server.shortPath = GetParam().shortPath;
    const CaptureResult result = ManifestCapture({{GetParam().sectionPath, &root}}, server);
    // The refusal's line is read only when the assertion fails, when the result holds a refusal
    // and no document.
    ASSERT_TRUE(std::holds_alternative<CaptureDocument>(result))
        << std::get<CaptureRefusal>(result).line;
    const CaptureDocument& document = std::get<CaptureDocument>(result);
    const std::string identityEnd = "/>\r\n";
    // The search for the end starts at the identity, so the first match is the end of that element
    // and not of a later one. If the identity is absent, the inner search gives npos, the outer
    // one finds nothing from there, and the assertion below stops the test before the lengths are
    // subtracted.
    const std::size_t start =
        document.bytes.find(identityEnd, document.bytes.find("<assemblyIdentity"));
    // Searched from the back, since the closing tag is the last element text of the document.
    const std::size_t end = document.bytes.rfind("</assembly>");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(document.bytes.substr(start + identityEnd.size(), end - start - identityEnd.size()),
              GetParam().elements);
    EXPECT_EQ(document.leftOut, GetParam().leftOut);
}

// For a file element that holds something. Empty is its self-closing form, used where no class or
// library goes into the server's file.
const std::string FileStart = "  <file name=\"viewer.dll\">\r\n";
const std::string FileEnd = "  </file>\r\n";
const std::string Empty = "  <file name=\"viewer.dll\"/>\r\n";
// The reported paths start with the section's path, so the expected lines put this in front of the
// key names.
const std::string Hkcr = "HKEY_CLASSES_ROOT\\";
const std::string ClassPath = Hkcr + "CLSID\\" + Utf8(ViewerClass);

// FLAGS is read as decimal if it can be: 12 is 8 + 4, giving HIDDEN and HASDISKIMAGE. The text a
// is no decimal number, so it is read as hexadecimal 10, which is 8 + 2, CONTROL and HASDISKIMAGE.
// The flag 16 has no name and is reported, while 0 gives neither attribute nor line. When
// viewer.tlb and viewer.dll hold the same library version, the server's file keeps it although the
// other key comes first, and viewer.tlb stays as an empty file element.
INSTANTIATE_TEST_SUITE_P(
    Registrations, ManifestEntry,
    testing::Values(
        EntryCase{
            "ClassWithEveryProgidPointingAtIt",
            {Key(u"CLSID", {},
                 {ClassKey(ViewerClass,
                           {InprocServer(ServerPath, u"Apartment"),
                            Default(u"ProgID", u"Viewer.Document.1"),
                            Default(u"VersionIndependentProgID", u"Viewer.Document"),
                            Default(u"TypeLib", Library)},
                           u"Viewer Document")}),
             Default(u"Viewer.Document.1", u"Viewer Document", {Default(u"CLSID", ViewerClass)}),
             Default(u"Viewer.Document", u"Viewer Document",
                     {Default(u"CLSID", ViewerClass), Default(u"CurVer", u"Viewer.Document.1")}),
             Key(u"Viewer.Legacy", {}, {Default(u"CLSID", ViewerClass)}),
             Key(u"Viewer.Current", {}, {Default(u"CurVer", u"Viewer.Document.1")})},
            FileStart + "    <comClass clsid=\"" + Utf8(ViewerClass) +
                "\" threadingModel=\"Apartment\" progid=\"Viewer.Document.1\" "
                "description=\"Viewer Document\" tlbid=\"" +
                Utf8(Library) +
                "\">\r\n"
                "      <progid>Viewer.Document</progid>\r\n"
                "      <progid>Viewer.Legacy</progid>\r\n"
                "      <progid>Viewer.Current</progid>\r\n"
                "    </comClass>\r\n" +
                FileEnd,
            {}},
        // Windows refuses a manifest that gives one ProgID twice: the class the ProgID's own
        // key names keeps it.
        EntryCase{
            "OneProgidGivenToTwoClasses",
            {Key(u"CLSID", {},
                 {ClassKey(ViewerClass,
                           {InprocServer(ServerPath, u"Apartment"),
                            Default(u"ProgID", u"Viewer.Document.1"),
                            Default(u"VersionIndependentProgID", u"Viewer.Document")}),
                  ClassKey(ProxyClass, {InprocServer(ServerPath, u"Both")})}),
             Key(u"Viewer.Document.1", {}, {Default(u"CLSID", ViewerClass)}),
             Key(u"Viewer.Document", {}, {Default(u"CLSID", ProxyClass)})},
            FileStart + "    <comClass clsid=\"" + Utf8(ViewerClass) +
                "\" threadingModel=\"Apartment\" progid=\"Viewer.Document.1\"/>\r\n" +
                "    <comClass clsid=\"" + Utf8(ProxyClass) +
                "\" threadingModel=\"Both\" progid=\"Viewer.Document\"/>\r\n" + FileEnd,
            {"left out of the manifest, the ProgID Viewer.Document of the class " +
             Utf8(ViewerClass) + ", which a manifest gives one class only: " + Hkcr +
             "Viewer.Document"}},
        // And one type library ID twice: the highest version stays, 1.a being above 1.9.
        EntryCase{
            "TwoVersionsOfOneLibrary",
            {Key(u"TypeLib", {},
                 {Key(Library, {},
                      {Default(u"1.a", u"Viewer 1.10", {LibraryFile(ServerPath)}),
                       Default(u"1.9", u"Viewer 1.9", {LibraryFile(ServerPath + u"\\2")})})})},
            FileStart + "    <typelib tlbid=\"" + Utf8(Library) +
                "\" version=\"1.10\" helpdir=\"\"/>\r\n" + FileEnd,
            {"left out of the manifest, the type library " + Utf8(Library) +
             " version 1.9, resource 2 in viewer.dll, which a manifest names once, with its "
             "highest version: 1.10 in viewer.dll"}},
        EntryCase{"ThreadingModelInAnyCase",
                  {Viewer({}, u"bOTH")},
                  FileStart + "    <comClass clsid=\"" + Utf8(ViewerClass) +
                      "\" threadingModel=\"Both\"/>\r\n" + FileEnd,
                  {}},
        EntryCase{"ClassWithoutThreadingModelKeptWithALine",
                  {Viewer({}, u"")},
                  FileStart + "    <comClass clsid=\"" + Utf8(ViewerClass) + "\"/>\r\n" + FileEnd,
                  {"in the manifest without a threading model, so COM creates it on the main "
                   "thread: " +
                   ClassPath + "\\InprocServer32"}},
        EntryCase{"ThreadingModelAManifestCannotName",
                  {Viewer({}, u"Single")},
                  FileStart + "    <comClass clsid=\"" + Utf8(ViewerClass) + "\"/>\r\n" + FileEnd,
                  {"in the manifest without its threading model Single, which a manifest cannot "
                   "name, so COM creates it on the main thread: " +
                   ClassPath + "\\InprocServer32"}},
        EntryCase{"ServerRegisteredInAnotherCaseWithSlashesAndQuotes",
                  {Viewer({}, u"Apartment", u"\"c:/VIEWER/Viewer.DLL\"")},
                  FileStart + ClassLine + FileEnd,
                  {}},
        EntryCase{"ServerRegisteredByItsShortPath",
                  {Viewer({}, u"Apartment", u"C:\\VIEWER~1\\VIEWER~1.DLL")},
                  FileStart + ClassLine + FileEnd,
                  {},
                  u"HKEY_CLASSES_ROOT",
                  u"C:\\VIEWER~1\\VIEWER~1.DLL"},
        EntryCase{"ClassInASecondFileOfTheFolder",
                  {Viewer({}, u"Apartment", u"C:\\Viewer\\helper.dll")},
                  Empty + "  <file name=\"helper.dll\">\r\n" + ClassLine + FileEnd,
                  {}},
        EntryCase{"ClassOfAFileOutsideTheFolderAndItsProgid",
                  {Viewer({}, u"Apartment", u"C:\\Viewer\\sub\\helper.dll"),
                   Key(u"Viewer.1", {}, {Default(u"CLSID", ViewerClass)})},
                  Empty,
                  {"left out of the manifest, a class served by a file outside the server's folder: " +
                       ClassPath,
                   "left out of the manifest, a ProgID of a class the manifest does not hold: " + Hkcr +
                       "Viewer.1"}},
        EntryCase{"TypeLibraryVersionInDecimalWithFlagsAndHelpFolder",
                  {LibraryKey(u"a.1f", {LibraryFile(ServerPath), Default(u"FLAGS", u"12"),
                                        Default(u"HELPDIR", u"C:\\Viewer\\")})},
                  FileStart + "    <typelib tlbid=\"" + Utf8(Library) +
                      "\" version=\"10.31\" helpdir=\"\" flags=\"HIDDEN,HASDISKIMAGE\"/>\r\n" +
                      FileEnd,
                  {}},
        EntryCase{"HelpFolderBelowTheServersFolderIsRelative",
                  {LibraryKey(u"1.0", {LibraryFile(ServerPath), Default(u"FLAGS", u"0"),
                                       Default(u"HELPDIR", u"C:\\Viewer\\Help")})},
                  FileStart + "    <typelib tlbid=\"" + Utf8(Library) +
                      "\" version=\"1.0\" helpdir=\"Help\"/>\r\n" + FileEnd,
                  {}},
        EntryCase{
            "FlagsInHexadecimalAndFlagsWithoutNames",
            {Key(u"TypeLib", {},
                 {Key(Library, {},
                      {Default(u"1.0", u"", {LibraryFile(ServerPath), Default(u"FLAGS", u"a")})}),
                  Key(ProxyClass, {},
                      {Default(u"2.0", u"",
                               {LibraryFile(ServerPath), Default(u"FLAGS", u"16")})})})},
            FileStart + "    <typelib tlbid=\"" + Utf8(Library) +
                "\" version=\"1.0\" helpdir=\"\" flags=\"CONTROL,HASDISKIMAGE\"/>\r\n" +
                "    <typelib tlbid=\"" + Utf8(ProxyClass) +
                "\" version=\"2.0\" helpdir=\"\"/>\r\n" + FileEnd,
            {"left out of the manifest, type library flags that have no names: " + Hkcr + "TypeLib\\" +
             Utf8(ProxyClass) + "\\2.0\\FLAGS"}},
        EntryCase{"HelpFolderElsewhereNamed",
                  {LibraryKey(u"1.0", {LibraryFile(ServerPath), Default(u"HELPDIR", u"D:\\Help")})},
                  FileStart + "    <typelib tlbid=\"" + Utf8(Library) +
                      "\" version=\"1.0\" helpdir=\"\"/>\r\n" + FileEnd,
                  {"left out of the manifest, a help folder outside the server's folder: " + Hkcr +
                   "TypeLib\\" + Utf8(Library) + "\\1.0\\HELPDIR"}},
        EntryCase{
            "TypeLibraryInASeparateFileAndInASecondResource",
            {LibraryKey(u"1.0", {Key(u"0", {}, {Default(u"win32", u"C:\\Viewer\\viewer.tlb")}),
                                 Key(u"9", {}, {Default(u"win32", ServerPath + u"\\2")})})},
            // Windows takes a manifest naming one library ID twice for none: the first stays.
            FileStart + "    <typelib tlbid=\"" + Utf8(Library) +
                "\" version=\"1.0\" helpdir=\"\" resourceid=\"2\"/>\r\n" + FileEnd +
                "  <file name=\"viewer.tlb\"/>\r\n",
            {"left out of the manifest, the type library " + Utf8(Library) +
             " version 1.0 in viewer.tlb, which a manifest names once, with its highest version: "
             "1.0 in viewer.dll"}},
        EntryCase{"TypeLibraryElsewhereAndVersionNotInHexNamed",
                  {Key(u"TypeLib", {},
                       {Key(Library, {},
                            {Key(u"1.0", {}, {LibraryFile(u"C:\\Windows\\system32\\stdole2.tlb")}),
                             Key(u"one", {}, {LibraryFile(ServerPath)})})})},
                  Empty,
                  {"left out of the manifest, a type library in a file outside the server's folder: " +
                       Hkcr + "TypeLib\\" + Utf8(Library) + "\\1.0\\0\\win32",
                   "left out of the manifest, a type library version that is not major.minor in "
                   "hexadecimal: " +
                       Hkcr + "TypeLib\\" + Utf8(Library) + "\\one"}},
        EntryCase{
            "InterfaceOfTheTypeLibraryMarshaler",
            {Key(u"Interface", {},
                 {Default(Iid, u"IViewer",
                          {Default(u"ProxyStubClsid", Marshaler),
                           Default(u"ProxyStubClsid32", Marshaler), Default(u"NumMethods", u"8"),
                           Default(u"BaseInterface", Dispatch),
                           Key(u"TypeLib", {String(u"", Library), String(u"Version", u"1.0")})})})},
            Empty + "  <comInterfaceExternalProxyStub iid=\"" + Utf8(Iid) +
                "\" name=\"IViewer\" tlbid=\"" + Utf8(Library) + "\" proxyStubClsid32=\"" +
                Utf8(Marshaler) + "\" numMethods=\"8\" baseInterface=\"" + Utf8(Dispatch) +
                "\"/>\r\n",
            {}},
        EntryCase{"InterfaceWhoseProxyTheServerServes",
                  {Key(u"CLSID", {}, {ClassKey(ProxyClass, {InprocServer(ServerPath, u"Both")})}),
                   Key(u"Interface", {},
                       {Default(Iid, u"IViewer", {Default(u"ProxyStubClsid32", ProxyClass)})})},
                  FileStart + "    <comClass clsid=\"" + Utf8(ProxyClass) +
                      "\" threadingModel=\"Both\"/>\r\n    <comInterfaceProxyStub iid=\"" +
                      Utf8(Iid) + "\" name=\"IViewer\" proxyStubClsid32=\"" + Utf8(ProxyClass) +
                      "\"/>\r\n" + FileEnd,
                  {}},
        EntryCase{
            "InterfaceWithoutProxyNamed",
            {Key(u"Interface", {}, {Default(Iid, u"IViewer", {Default(u"NumMethods", u"many")})})},
            Empty,
            {"left out of the manifest, a number of methods that is no number: " + Hkcr + "Interface\\" +
                 Utf8(Iid) + "\\NumMethods, its default value",
             "left out of the manifest, an interface without a proxy/stub class: " + Hkcr +
                 "Interface\\" + Utf8(Iid)}},
        EntryCase{
            "WhatAManifestCannotSay",
            {Viewer({Key(u"Implemented Categories", {},
                         {Key(u"{40FC6ED4-2438-11CF-A3DB-080036F12502}")}),
                     Default(u"DefaultIcon", u"C:\\Viewer\\viewer.dll,0"), Key(u"Programmable"),
                     Default(u"LocalServer32", u"C:\\Viewer\\viewer.exe")}),
             Key(u"AppID", {}, {Key(u"{6C1D5E2A-7B3F-4C88-9A10-2E4F6B8D0A15}")}),
             Key(u"Component Categories", {}, {Key(u"{40FC6ED4-2438-11CF-A3DB-080036F12502}")}),
             Default(u".view", u"Viewer.1"),
             Key(u"*", {}, {Key(u"shellex", {}, {Key(u"ContextMenuHandlers")})}),
             Key(u"Viewer.File", {}, {Key(u"shell", {}, {Key(u"open")})})},
            FileStart + ClassLine + FileEnd,
            {"left out of the manifest, the categories of a class: " + ClassPath +
                 "\\Implemented Categories",
             "left out of the manifest, an icon: " + ClassPath + "\\DefaultIcon",
             "left out of the manifest, a key a manifest has no place for: " + ClassPath +
                 "\\Programmable",
             "left out of the manifest, an out-of-process server: " + ClassPath + "\\LocalServer32",
             "left out of the manifest, an AppID: " + Hkcr +
                 "AppID\\{6C1D5E2A-7B3F-4C88-9A10-2E4F6B8D0A15}",
             "left out of the manifest, a component category: " + Hkcr +
                 "Component Categories\\{40FC6ED4-2438-11CF-A3DB-080036F12502}",
             "left out of the manifest, a file association: " + Hkcr + ".view",
             "left out of the manifest, a shell extension: " + Hkcr + "*",
             "left out of the manifest, verbs: " + Hkcr + "Viewer.File"}},
        EntryCase{
            "AppIdValueOfAClassNamed",
            {Key(u"CLSID", {},
                 {Key(ViewerClass, {String(u"AppID", u"{6C1D5E2A-7B3F-4C88-9A10-2E4F6B8D0A15}")},
                      {InprocServer(ServerPath, u"Apartment")})})},
            FileStart + ClassLine + FileEnd,
            {"left out of the manifest, an AppID: " + ClassPath + ", value AppID"}},
        EntryCase{"OutOfProcessClassNamed",
                  {Key(u"CLSID", {},
                       {ClassKey(ViewerClass, {Default(u"LocalServer32", u"C:\\Viewer\\v.exe")})})},
                  Empty,
                  {"left out of the manifest, an out-of-process server: " + ClassPath}},
        EntryCase{"ServerPathThatIsNoTextNamed",
                  {Key(u"CLSID", {},
                       {ClassKey(ViewerClass,
                                 {Key(u"InprocServer32", {{u"", RegBinary, {0x43, 0x3A}}})})})},
                  Empty,
                  {"left out of the manifest, a value that is no text: " + ClassPath +
                       "\\InprocServer32, its default value",
                   "left out of the manifest, a class without an in-process server: " + ClassPath}},
        EntryCase{"MachineClassesKeptAndTheRestNamed",
                  {Key(u"Software", {},
                       {Key(u"Classes", {}, {Viewer()}),
                        Key(u"Vendor", {},
                            {Key(u"Viewer", {String(u"Path", u"C:\\Viewer")}), Key(u"Empty")})})},
                  FileStart + ClassLine + FileEnd,
                  {"left out of the manifest, a key outside the classes: HKEY_LOCAL_MACHINE\\Software\\"
                   "Vendor\\Viewer",
                   "left out of the manifest, a key outside the classes: HKEY_LOCAL_MACHINE\\Software\\"
                   "Vendor\\Empty"},
                  u"HKEY_LOCAL_MACHINE"},
        EntryCase{"ThirtyTwoBitViewOfTheClasses",
                  {Key(u"Wow6432Node", {}, {Viewer()})},
                  FileStart + ClassLine + FileEnd,
                  {}},
        EntryCase{
            "ThirtyTwoBitViewOfTheMachinesSoftware",
            {Key(u"Software", {}, {Key(u"Wow6432Node", {}, {Key(u"Classes", {}, {Viewer()})})})},
            FileStart + ClassLine + FileEnd,
            {},
            u"HKEY_LOCAL_MACHINE"},
        EntryCase{"UsersClassesUnderUser",
                  {Viewer()},
                  FileStart + ClassLine + FileEnd,
                  {},
                  u"HKEY_CURRENT_USER\\Software\\Classes"},
        EntryCase{"MarkupInTextsEscaped",
                  {Key(u"CLSID", {},
                       {ClassKey(ViewerClass, {InprocServer(ServerPath, u"Apartment")},
                                 u"\"A&B\" <C>\tline\r\nnext")})},
                  FileStart + "    <comClass clsid=\"" + Utf8(ViewerClass) +
                      "\" threadingModel=\"Apartment\" description=\"&quot;A&amp;B&quot; "
                      "&lt;C&gt;&#9;line&#13;&#10;next\"/>\r\n" +
                      FileEnd,
                  {}}),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// Compares the whole document, so it also fixes the declaration, the namespace and the line ends
// that the entry cases skip.
TEST(ManifestDocument, IsAnAssemblyNamedForTheFileWithTheServersVersionAndMachine) {
    const RegistryTree root = Key(u"", {}, {Viewer()});
    CapturedServer server = Server();
    // Only the last extension is dropped, in any case, and the rest keeps its spelling: the
    // assembly is named Viewer.SxS.
    server.file = u"D:\\Out\\Viewer.SxS.MANIFEST";
    server.version = u"2.5.0.17";
    server.machine = CapturedServer::Machine::Amd64;
    const CaptureResult result = ManifestCapture({{u"HKEY_CLASSES_ROOT", &root}}, server);
    ASSERT_TRUE(std::holds_alternative<CaptureDocument>(result));
    EXPECT_EQ(std::get<CaptureDocument>(result).bytes,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
              "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
              "  <assemblyIdentity type=\"win32\" name=\"Viewer.SxS\" version=\"2.5.0.17\" "
              "processorArchitecture=\"amd64\"/>\r\n" +
                  FileStart + ClassLine + FileEnd + "</assembly>\r\n");
}

TEST(ManifestDocument, WithoutAVersionResourceIsVersionOneOnX86) {
    const RegistryTree root = Key(u"");
    const CaptureResult result = ManifestCapture({{u"HKEY_CLASSES_ROOT", &root}}, Server());
    ASSERT_TRUE(std::holds_alternative<CaptureDocument>(result));
    EXPECT_NE(std::get<CaptureDocument>(result).bytes.find(
                  "<assemblyIdentity type=\"win32\" name=\"viewer.sxs\" version=\"1.0.0.0\" "
                  "processorArchitecture=\"x86\"/>"),
              std::string::npos);
}

// Holds its tree by value, so the pointer to the parameter's root stays valid for the whole test.
struct RefusalCase {
    const char* name;
    RegistryTree root;
    std::u16string file;
    std::string line;
};

class ManifestRefusal : public testing::TestWithParam<RefusalCase> {};

// A refusal takes the place of the document in the result, so one unfit name or text stops the
// whole capture instead of adding a line to leftOut.
TEST_P(ManifestRefusal, WritesNothingAndSaysWhy) {
    CapturedServer server = Server();
    server.file = GetParam().file;
    const CaptureResult result =
        ManifestCapture({{u"HKEY_CLASSES_ROOT", &GetParam().root}}, server);
    ASSERT_TRUE(std::holds_alternative<CaptureRefusal>(result));
    EXPECT_EQ(std::get<CaptureRefusal>(result).line, GetParam().line);
}

// Works on its own copy of the key and returns it marked as a link, so it can be used inside a
// nested tree.
RegistryTree Linked(RegistryTree key) {
    key.link = true;
    return key;
}

// The line shows unprintable characters by code, as in Viewer<U+000A>1, so it stays one line. XML
// 1.0 allows neither U+0001 nor U+FFFF, even escaped, whereas a tab or line end in a description
// is escaped and written. A line end in a key's name is still refused. The assembly's name is
// compared with the server's without regard to case: VIEWER.manifest gives VIEWER, which clashes
// with viewer.dll, and .manifest alone leaves an empty name.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ManifestRefusal,
    testing::Values(
        RefusalCase{"Link", Key(u"", {}, {Key(u"CLSID", {}, {Linked(Key(ViewerClass))})}),
                    u"viewer.sxs.manifest",
                    "nothing captured, the server made a registry link, which a manifest cannot "
                    "hold: " +
                        ClassPath},
        RefusalCase{"KeyNameWithALineEnd", Key(u"", {}, {Key(u"Viewer\n1")}),
                    u"viewer.sxs.manifest",
                    "nothing captured, a manifest cannot hold the name of the key " + Hkcr +
                        "Viewer<U+000A>1"},
        RefusalCase{
            "DescriptionWithAControlCharacter",
            Key(u"", {},
                {Key(u"CLSID", {},
                     {ClassKey(ViewerClass, {InprocServer(ServerPath, u"Both")}, u"a\x01")})}),
            u"viewer.sxs.manifest",
            "nothing captured, a manifest cannot hold the text of the default value of " +
                ClassPath},
        RefusalCase{
            "ProgidThatIsNoXmlCharacter",
            Key(u"", {}, {Viewer(), Key(u"Viewer\xFFFF", {}, {Default(u"CLSID", ViewerClass)})}),
            u"viewer.sxs.manifest",
            "nothing captured, a manifest cannot hold the ProgID " + Hkcr + "Viewer<U+FFFF>"},
        RefusalCase{"AssemblyNamedAsTheServer", Key(u""), u"D:\\Out\\VIEWER.manifest",
                    "nothing captured, the loader would take viewer.dll for the assembly VIEWER: "
                    "give the manifest another name, e.g. VIEWER.sxs.manifest"},
        RefusalCase{"NoAssemblyName", Key(u""), u"D:\\Out\\.manifest",
                    "nothing captured, a manifest's file name must hold the assembly's name "
                    "before .manifest, and \"\" cannot be one"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
