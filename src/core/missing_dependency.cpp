#include "core/missing_dependency.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char character) {
        return static_cast<char>(std::tolower(character));
    });
    return text;
}

std::string FunctionText(const ImportedFunction& function) {
    return function.byOrdinal ? "#" + std::to_string(function.ordinal) : function.name;
}

bool Exports(const PeImage& image, const ImportedFunction& function) {
    return function.byOrdinal ? ExportsOrdinal(image, function.ordinal)
                              : ExportsName(image, function.name);
}

const char* const NotFound = ", which is in none of the folders the loader searched";

class Search {
public:
    explicit Search(const DependencySearchContext& context) : context_(context) {}

    // importer: "" for the server itself, else "'name' (path)" as the line names it.
    std::string Into(const PeImage& image, const std::string& fileName,
                     const std::string& importer) {
        for (const ImportedLibrary& library : image.imports) {
            LocatedDependency found = context_.locate(library.dllName);
            const std::string needs = importer.empty() ? "it needs " : importer + " needs ";
            switch (found.kind) {
            case LocatedDependency::Kind::Missing:
                return needs + "'" + library.dllName + "'" + NotFound;
            case LocatedDependency::Kind::Sound:
                for (const ImportedFunction& function : library.functions) {
                    if (found.exports && !found.exports(function)) {
                        return "'" + library.dllName + "' exports no '" + FunctionText(function) +
                               "', which " + fileName + " imports";
                    }
                }
                break;
            case LocatedDependency::Kind::File:
                if (std::string text = IntoFile(library, found, fileName, importer);
                    !text.empty()) {
                    return text;
                }
                break;
            }
        }
        return "";
    }

private:
    std::string IntoFile(const ImportedLibrary& library, const LocatedDependency& found,
                         const std::string& fileName, const std::string& importer) {
        const std::string prefix = importer.empty()
                                       ? "its dependency '" + found.path + "' is "
                                       : importer + " needs '" + found.path + "', which is ";
        if (!found.image) {
            return prefix + "no PE image";
        }
        if (found.image->machine != context_.ownMachine) {
            return prefix + "a library for " + context_.machineName(found.image->machine);
        }
        for (const ImportedFunction& function : library.functions) {
            if (!Exports(*found.image, function)) {
                return "'" + found.path + "' exports no '" + FunctionText(function) + "', which " +
                       fileName + " imports";
            }
        }
        // A DLL that several import is gone into once, which also ends a cycle of imports.
        if (!visited_.insert(Lowered(library.dllName)).second) {
            return "";
        }
        return Into(*found.image, library.dllName,
                    "'" + library.dllName + "' (" + found.path + ")");
    }

    const DependencySearchContext& context_;
    std::set<std::string> visited_;
};

}  // namespace

std::string MissingDependencyText(const PeImage& server, const std::string& serverFileName,
                                  const DependencySearchContext& context) {
    return Search(context).Into(server, serverFileName, "");
}
