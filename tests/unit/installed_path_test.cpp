/*
 * Checks how a registry value's text is cut into pieces where the path of a captured server or of
 * its folder stands, and which other files of that folder the captured values name. Shown turns
 * the pieces into one string, so that a case reads as input beside expected output. Most cases
 * share one server with a long and a short path; two tests build their own because the form of the
 * path is what they are about.
 */
#include "core/capture/server_path.h"

#include "core/utf8_text.h"

#include "registry_value_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = PathPiece::Kind;

// Both spellings lead to the same file and a value may hold either: cases such as ShortForm match
// only through shortPath.
CapturedServer Server() {
    CapturedServer server;
    server.path = u"C:\\Program Files\\Viewer Suite\\viewer.dll";
    server.shortPath = u"C:\\PROGRA~1\\VIEWER~1\\viewer.dll";
    return server;
}

// Pieces shown as one line: literal text as it is, the others as <file>, <folder>, <folder>\entry.
std::string Shown(const std::vector<PathPiece>& pieces) {
    std::string shown;
    for (const PathPiece& piece : pieces) {
        switch (piece.kind) {
        case Kind::Text:
            shown += "'" + Utf8FromUtf16(piece.text) + "'";
            break;
        case Kind::ServerFile:
            shown += "<file>";
            break;
        case Kind::Folder:
            shown += "<folder>";
            break;
        case Kind::FolderEntry:
            shown += "<folder>\\" + Utf8FromUtf16(piece.text);
            break;
        }
    }
    return shown;
}

// All the units of a literal but its own terminating zero, the zeros inside it kept.
template <std::size_t Size>
std::u16string Units(const char16_t (&literal)[Size]) {
    // The length is passed because a string made from the pointer alone would end at the first
    // zero. Size counts the terminator too: u"a\0" has Size 3 and gives two units.
    return std::u16string(literal, Size - 1);
}

struct PiecesCase {
    const char* name;
    std::u16string text;
    std::string pieces;
};

class InstalledPaths : public testing::TestWithParam<PiecesCase> {};

TEST_P(InstalledPaths, CutTheValueWhereTheServersPathsStand) {
    EXPECT_EQ(Shown(InstalledPathPieces(GetParam().text, Server())), GetParam().pieces);
}

// What follows a path decides its kind. After viewer.dll a space, quote, comma or zero leaves it
// the server's file, while viewer.dll.manifest is another entry of the folder. The folder's name
// must end where the match ends, so "Viewer Suite 2" stays text.
INSTANTIATE_TEST_SUITE_P(
    Values, InstalledPaths,
    testing::Values(
        PiecesCase{"Empty", u"", ""},
        PiecesCase{"NoPath", u"Apartment", "'Apartment'"},
        PiecesCase{"FullPath", u"C:\\Program Files\\Viewer Suite\\viewer.dll", "<file>"},
        PiecesCase{"AnyCaseAndSlashes", u"c:/PROGRAM FILES\\viewer suite/VIEWER.DLL", "<file>"},
        PiecesCase{"ShortForm", u"C:\\progra~1\\viewer~1\\viewer.dll", "<file>"},
        PiecesCase{"WithArguments", u"C:\\Program Files\\Viewer Suite\\viewer.dll /s",
                   "<file>' /s'"},
        PiecesCase{"QuotedWithArguments",
                   u"\"C:\\Program Files\\Viewer Suite\\viewer.dll\" /automation",
                   "'\"'<file>'\" /automation'"},
        PiecesCase{"IconIndex", u"C:\\Program Files\\Viewer Suite\\viewer.dll,-101",
                   "<file>',-101'"},
        PiecesCase{"Folder", u"C:\\Program Files\\Viewer Suite", "<folder>"},
        PiecesCase{"FolderWithSeparator", u"C:\\Program Files\\Viewer Suite\\", "<folder>\\"},
        PiecesCase{"ShortFolder", u"C:\\PROGRA~1\\VIEWER~1;C:\\Other", "<folder>';C:\\Other'"},
        PiecesCase{"OtherFile", u"C:\\Program Files\\Viewer Suite\\viewer.tlb\\1",
                   "<folder>\\viewer.tlb\\1"},
        PiecesCase{"OtherFileWithASpace", u"\"C:\\Program Files\\Viewer Suite\\Viewer Help.chm\"",
                   "'\"'<folder>\\Viewer Help.chm'\"'"},
        PiecesCase{"LongerNameIsAnotherFile",
                   u"C:\\Program Files\\Viewer Suite\\viewer.dll.manifest",
                   "<folder>\\viewer.dll.manifest"},
        PiecesCase{"FolderOnlyAtABoundary", u"C:\\Program Files\\Viewer Suite 2\\viewer.dll",
                   "'C:\\Program Files\\Viewer Suite 2\\viewer.dll'"},
        PiecesCase{"PathOfTheFolderAbove", u"C:\\Program Files\\", "'C:\\Program Files\\'"},
        PiecesCase{"SeveralInOneValue",
                   Units(u"C:\\Program Files\\Viewer Suite\\viewer.dll\0"
                         u"C:\\Program Files\\Viewer Suite\0"),
                   std::string("<file>'") + '\0' + "'<folder>'" + '\0' + "'"}),
    [](const testing::TestParamInfo<PiecesCase>& info) { return std::string(info.param.name); });

// The folder here would be the drive's root, and matching it would turn C:\Windows into an entry
// of it. The file itself is still found.
TEST(InstalledPaths, ServerInADrivesRootHasNoFolderToMatch) {
    CapturedServer server;
    server.path = u"C:\\viewer.dll";
    EXPECT_EQ(Shown(InstalledPathPieces(u"C:\\viewer.dll;C:\\Windows", server)),
              "<file>';C:\\Windows'");
}

// The server's own viewer.dll is not among the expected names, and the others come in the order of
// the values, the first root's before the second's.
TEST(OtherFilesNamed, AreTheFolderEntriesOfStringValuesOnceEach) {
    const std::u16string folder = u"C:\\Program Files\\Viewer Suite\\";
    RegistryTree classes;
    RegistryTree clsid{u"CLSID", {}, {}};
    clsid.values.push_back(
        {u"", RegString, Utf16Data(folder + u"viewer.dll" + std::u16string(1, u'\0'))});
    clsid.values.push_back(
        {u"TypeLib", RegExpandString, Utf16Data(folder + u"viewer.tlb" + std::u16string(1, u'\0'))});
    // Each string ends in a zero and the list in one more, hence the two at the end. VIEWER.TLB
    // repeats viewer.tlb in another case, so the first spelling is kept; Helper.dll is found
    // through the short path.
    clsid.values.push_back(
        {u"Helpers", RegMultiString,
         Utf16Data(u"C:\\PROGRA~1\\VIEWER~1\\Helper.dll" + std::u16string(1, u'\0') + folder +
                   u"VIEWER.TLB" + std::u16string(2, u'\0'))});
    // Not a string: its bytes name no file to carry.
    clsid.values.push_back({u"Raw", RegBinary, Utf16Data(folder + u"raw.bin")});
    classes.subkeys.push_back(clsid);
    RegistryTree machine;
    machine.subkeys.push_back(
        {u"Software",
         {{u"Log", RegString, Utf16Data(folder + u"logs\\viewer.log" + std::u16string(1, u'\0'))}},
         {}});
    const std::vector<std::u16string> expected = {u"viewer.tlb", u"Helper.dll",
                                                  u"logs\\viewer.log"};
    const CaptureModel model = BuildCaptureModel(
        {{u"HKEY_CLASSES_ROOT", &classes}, {u"HKEY_LOCAL_MACHINE", &machine}}, Server());
    EXPECT_EQ(OtherFilesNamed({&model.roots[0], &model.roots[1]}, Server()), expected);
}

// A forward slash separates as a backslash does, and the path need not be absolute.
TEST(ServerFileName, IsWhatFollowsTheLastSeparator) {
    EXPECT_EQ(ServerFileName(Server()), u"viewer.dll");
    CapturedServer relative;
    relative.path = u"bin/viewer.dll";
    EXPECT_EQ(ServerFileName(relative), u"viewer.dll");
}

}  // namespace
