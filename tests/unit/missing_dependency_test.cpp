/*
 * Checks the sentence MissingDependencyText gives when something a library imports is absent or
 * unusable. Library builds PE images in memory, ViewerFolder keeps them under their DLL names and
 * answers the search through the callbacks of a DependencySearchContext, and the tests compare the
 * returned text, which is empty when nothing is missing. A test must Put its images before it
 * calls MissingPiece, since a name not found at that moment counts as missing.
 */
#include "core/missing_dependency.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t X86 = 0x014C;

ImportedFunction ByName(const char* name) { return {false, 0, name}; }
ImportedFunction ByOrdinal(std::uint16_t ordinal) { return {true, ordinal, ""}; }

// The defaults give an x86 image without exports. An exported name carries the ordinal of its
// function, so {"CoreStatus", 1} goes with {1, ""}; the second field of a function is its
// forwarder, empty when it has none.
PeImage Library(std::vector<ImportedLibrary> imports, std::vector<ExportedName> names = {},
                std::vector<ExportedFunction> functions = {}, std::uint16_t machine = X86) {
    PeImage image;
    image.machine = machine;
    image.imports = std::move(imports);
    image.exportedNames = std::move(names);
    image.exportedFunctions = std::move(functions);
    return image;
}

// The DLLs of C:\Viewer, by name; a name that is not here is missing, "kernel32.dll" is sound.
class ViewerFolder {
public:
    // An empty optional stands for a file that is there but is no PE image, unlike a name never
    // put, which is missing. A second Put under the same name replaces the first.
    void Put(const std::string& name, std::optional<PeImage> image) {
        files_[name] = std::move(image);
    }

    std::string MissingPiece(const PeImage& server) const {
        DependencySearchContext context;
        context.ownMachine = X86;
        context.machineName = [](std::uint16_t machine) {
            return machine == 0x8664 ? std::string("x64") : std::to_string(machine);
        };
        // The lambda captures this, so the context must not outlive the folder; here it ends with
        // the call.
        context.locate = [this](const std::string& name) {
            ++located_[name];
            // Returned as constructed when neither branch below takes the name, which is the
            // answer for a missing DLL.
            LocatedDependency found;
            if (name == "kernel32.dll") {
                found.kind = LocatedDependency::Kind::Sound;
                // A sound DLL gets no image; its exports are asked through this callback, which
                // knows one name. An import by ordinal has an empty name and so is not found.
                found.exports = [](const ImportedFunction& function) {
                    return function.name == "GetLastError";
                };
            } else if (auto file = files_.find(name); file != files_.end()) {
                found.kind = LocatedDependency::Kind::File;
                found.path = "C:\\Viewer\\" + name;
                found.image = file->second;
            }
            return found;
        };
        return MissingDependencyText(server, "viewer.dll", context);
    }

    int TimesLocated(const std::string& name) const {
        auto count = located_.find(name);
        return count == located_.end() ? 0 : count->second;
    }

private:
    std::map<std::string, std::optional<PeImage>> files_;
    // Mutable because MissingPiece is const yet counts its lookups, those of missing names
    // included. The counts add up over several calls on one folder.
    mutable std::map<std::string, int> located_;
};

const char* const NotFound = ", which is in none of the folders the loader searched";

TEST(MissingDependency, NothingMissingGivesNoText) {
    ViewerFolder folder;
    folder.Put("viewcore.dll", Library({{"kernel32.dll", {ByName("GetLastError")}}},
                                       {{"CoreStatus", 1}}, {{1, ""}}));
    EXPECT_EQ(folder.MissingPiece(Library({{"viewcore.dll", {ByName("CoreStatus")}}})), "");
}

TEST(MissingDependency, NamesTheServersMissingDll) {
    ViewerFolder folder;
    EXPECT_EQ(folder.MissingPiece(Library({{"kernel32.dll", {ByName("GetLastError")}},
                                           {"viewcore.dll", {ByName("CoreStatus")}}})),
              std::string("it needs 'viewcore.dll'") + NotFound);
}

TEST(MissingDependency, NamesTheDependencyWhoseOwnDependencyIsMissing) {
    ViewerFolder folder;
    folder.Put("viewcore.dll",
               Library({{"libfoo.dll", {ByName("Foo")}}}, {{"CoreStatus", 1}}, {{1, ""}}));
    EXPECT_EQ(
        folder.MissingPiece(Library({{"viewcore.dll", {ByName("CoreStatus")}}})),
        std::string("'viewcore.dll' (C:\\Viewer\\viewcore.dll) needs 'libfoo.dll'") + NotFound);
}

// Depth-first: the first import's whole tree is searched before the second import.
TEST(MissingDependency, GivesTheFirstMissingPieceDepthFirst) {
    // Neither deep.dll nor shallow.dll is put, so the order of the search alone decides which one
    // the text names.
    ViewerFolder folder;
    folder.Put("viewcore.dll", Library({{"deep.dll", {}}}));
    EXPECT_EQ(folder.MissingPiece(Library({{"viewcore.dll", {}}, {"shallow.dll", {}}})),
              std::string("'viewcore.dll' (C:\\Viewer\\viewcore.dll) needs 'deep.dll'") + NotFound);
}

struct ExportCase {
    const char* name;
    ImportedFunction imported;
    std::string text;  // empty when exported
};

class ImportOfViewcore : public testing::TestWithParam<ExportCase> {};

// viewcore.dll exports CoreStatus (ordinal 1), Forwarded (ordinal 2, forwarded) and ordinal 3
// without a name.
TEST_P(ImportOfViewcore, IsExportedByNameOrOrdinal) {
    ViewerFolder folder;
    // Ordinal 3 is in the function list only, so it can be imported by number but not by name.
    // Ordinal 4 is in neither list and gives the '#4' text.
    folder.Put("viewcore.dll", Library({}, {{"CoreStatus", 1}, {"Forwarded", 2}},
                                       {{1, ""}, {2, "other.Function"}, {3, ""}}));
    EXPECT_EQ(folder.MissingPiece(Library({{"viewcore.dll", {GetParam().imported}}})),
              GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Exports, ImportOfViewcore,
    testing::Values(
        ExportCase{"ByName", ByName("CoreStatus"), ""},
        ExportCase{"Forwarded", ByName("Forwarded"), ""},
        ExportCase{"ByOrdinalWithoutName", ByOrdinal(3), ""},
        ExportCase{"NameMissing", ByName("_ZSt21ios_base_library_initv"),
                   "'C:\\Viewer\\viewcore.dll' exports no '_ZSt21ios_base_library_initv', which "
                   "viewer.dll imports"},
        ExportCase{"NameDiffersInCase", ByName("corestatus"),
                   "'C:\\Viewer\\viewcore.dll' exports no 'corestatus', which viewer.dll imports"},
        ExportCase{"OrdinalMissing", ByOrdinal(4),
                   "'C:\\Viewer\\viewcore.dll' exports no '#4', which viewer.dll imports"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MissingDependency, ChecksTheImportsOfALoadedDllThroughItsAnswer) {
    ViewerFolder folder;
    EXPECT_EQ(folder.MissingPiece(Library({{"kernel32.dll", {ByName("NoSuchFunction")}}})),
              "'kernel32.dll' exports no 'NoSuchFunction', which viewer.dll imports");
}

TEST(MissingDependency, NamesADependencyOfAnotherArchitectureOrNoImage) {
    ViewerFolder folder;
    folder.Put("viewcore.dll", Library({}, {}, {}, 0x8664));
    folder.Put("notes.dll", std::nullopt);
    EXPECT_EQ(folder.MissingPiece(Library({{"viewcore.dll", {}}})),
              "its dependency 'C:\\Viewer\\viewcore.dll' is a library for x64");
    EXPECT_EQ(folder.MissingPiece(Library({{"notes.dll", {}}})),
              "its dependency 'C:\\Viewer\\notes.dll' is no PE image");
    // One level down the sentence changes: it opens with the library that has the import, and the
    // wrong architecture follows in a clause.
    folder.Put("middle.dll", Library({{"viewcore.dll", {}}}));
    EXPECT_EQ(folder.MissingPiece(Library({{"middle.dll", {}}})),
              "'middle.dll' (C:\\Viewer\\middle.dll) needs 'C:\\Viewer\\viewcore.dll', which is a "
              "library for x64");
}

// DLLs that import each other are each gone into once.
TEST(MissingDependency, EndsACycleOfImports) {
    ViewerFolder folder;
    folder.Put("a.dll", Library({{"b.dll", {}}}));
    folder.Put("b.dll", Library({{"a.dll", {}}}));
    EXPECT_EQ(folder.MissingPiece(Library({{"a.dll", {}}})), "");
    // a.dll is looked up once for the server's import and once for b.dll's; a third time would
    // mean the cycle was entered again.
    EXPECT_LE(folder.TimesLocated("a.dll"), 2);
}

}  // namespace
