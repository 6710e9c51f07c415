#include "core/capture/server_path.h"

#include "core/windows_case.h"

#include <optional>

namespace {

bool IsSeparator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

// What ends a path inside a value: the quotes around it, the separators of lists and of an
// icon's index, and control characters such as the zeros between the strings of a
// REG_MULTI_SZ. Names of folders and files may hold spaces.
bool EndsName(char16_t unit) {
    return unit < 0x20 || unit == u'"' || unit == u',' || unit == u';' || unit == u'|' ||
           unit == u'<' || unit == u'>';
}

char16_t Folded(char16_t unit) { return IsSeparator(unit) ? u'\\' : WindowsUpperCase(unit); }

bool MatchesAt(const std::u16string& text, std::size_t at, const std::u16string& path) {
    if (path.empty() || text.size() - at < path.size()) {
        return false;
    }
    for (std::size_t index = 0; index < path.size(); ++index) {
        if (Folded(text[at + index]) != Folded(path[index])) {
            return false;
        }
    }
    return true;
}

std::u16string FolderOf(const std::u16string& path) {
    std::size_t end = path.size();
    while (end > 0 && !IsSeparator(path[end - 1])) {
        --end;
    }
    std::u16string folder = path.substr(0, end > 0 ? end - 1 : 0);
    // A drive's root ("C:") or nothing: every path on the drive would match.
    if (folder.size() <= 2) {
        folder.clear();
    }
    return folder;
}

struct Match {
    PathPiece::Kind kind;
    std::size_t length;  // of the text the piece stands for, its entry included
    std::size_t entry = 0;  // where a folder entry's own name starts, from the match's start
};

// The longest of the server's names at the text's position, where a path can end after it.
std::optional<Match> PathAt(const std::u16string& text, std::size_t at,
                            const CapturedServer& server) {
    for (const std::u16string* file : {&server.path, &server.shortPath}) {
        const std::size_t end = at + file->size();
        // The server's own name may also be followed by its arguments.
        if (MatchesAt(text, at, *file) &&
            (end == text.size() || EndsName(text[end]) || text[end] == u' ')) {
            return Match{PathPiece::Kind::ServerFile, file->size()};
        }
    }
    for (const std::u16string& folder : {FolderOf(server.path), FolderOf(server.shortPath)}) {
        const std::size_t end = at + folder.size();
        if (!MatchesAt(text, at, folder)) {
            continue;
        }
        if (end == text.size() || EndsName(text[end])) {
            return Match{PathPiece::Kind::Folder, folder.size()};
        }
        if (IsSeparator(text[end])) {
            std::size_t entryEnd = end + 1;
            while (entryEnd < text.size() && !EndsName(text[entryEnd])) {
                ++entryEnd;
            }
            return Match{PathPiece::Kind::FolderEntry, entryEnd - at, folder.size() + 1};
        }
    }
    return std::nullopt;
}

// A type library's path names the resource it is in after the file: viewer.dll\2.
std::u16string WithoutResourceNumber(const std::u16string& path) {
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] >= u'0' && path[end - 1] <= u'9') {
        --end;
    }
    return end > 1 && end < path.size() && IsSeparator(path[end - 1]) ? path.substr(0, end - 1)
                                                                      : path;
}

bool SameFileName(const std::u16string& left, const std::u16string& right) {
    return left.size() == right.size() && MatchesAt(left, 0, right);
}

void AddNamedFiles(const ModelKey& key, const CapturedServer& server,
                   std::vector<std::u16string>& files) {
    for (const ModelValue& value : key.values) {
        if (value.type != RegString && value.type != RegExpandString &&
            value.type != RegMultiString) {
            continue;
        }
        for (const PathPiece& piece : InstalledPathPieces(value.units, server)) {
            if (piece.kind != PathPiece::Kind::FolderEntry) {
                continue;
            }
            const std::u16string file = WithoutResourceNumber(piece.text);
            bool known = file.empty() || SameFileName(file, ServerFileName(server));
            for (const std::u16string& other : files) {
                known = known || SameFileName(other, file);
            }
            if (!known) {
                files.push_back(file);
            }
        }
    }
    for (const ModelKey& subkey : key.subkeys) {
        AddNamedFiles(subkey, server, files);
    }
}

}  // namespace

std::vector<PathPiece> InstalledPathPieces(const std::u16string& text,
                                           const CapturedServer& server) {
    std::vector<PathPiece> pieces;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::optional<Match> match = PathAt(text, at, server);
        if (!match) {
            if (pieces.empty() || pieces.back().kind != PathPiece::Kind::Text) {
                pieces.push_back({PathPiece::Kind::Text, {}});
            }
            pieces.back().text += text[at++];
            continue;
        }
        const std::u16string entry =
            match->kind == PathPiece::Kind::FolderEntry
                ? text.substr(at + match->entry, match->length - match->entry)
                : std::u16string();
        pieces.push_back({match->kind, entry});
        at += match->length;
    }
    return pieces;
}

std::vector<std::u16string> OtherFilesNamed(const std::vector<const ModelKey*>& keys,
                                            const CapturedServer& server) {
    std::vector<std::u16string> files;
    for (const ModelKey* key : keys) {
        AddNamedFiles(*key, server, files);
    }
    return files;
}

bool NamesServerFile(const std::u16string& text, const CapturedServer& server,
                     bool orFileOfItsFolder) {
    std::size_t start = 0;
    while (start < text.size() && (text[start] == u' ' || text[start] == u'"')) {
        ++start;
    }
    const std::vector<PathPiece> pieces = InstalledPathPieces(text.substr(start), server);
    if (pieces.empty()) {
        return false;
    }
    const PathPiece& first = pieces.front();
    switch (first.kind) {
    case PathPiece::Kind::ServerFile:
        return true;
    case PathPiece::Kind::FolderEntry: {
        const std::u16string file = WithoutResourceNumber(first.text);
        if (SameFileName(file, ServerFileName(server))) {
            return true;
        }
        return orFileOfItsFolder && !file.empty() &&
               file.find_first_of(u"\\/") == std::u16string::npos;
    }
    case PathPiece::Kind::Folder:
        return false;
    case PathPiece::Kind::Text:
        break;
    }
    // A file given by its name alone, as the loader would search for it.
    std::u16string name = first.text;
    while (!name.empty() && (name.back() == u' ' || name.back() == u'"')) {
        name.pop_back();
    }
    return pieces.size() == 1 && SameFileName(name, ServerFileName(server));
}

std::u16string ServerFileName(const CapturedServer& server) {
    std::size_t start = server.path.size();
    while (start > 0 && !IsSeparator(server.path[start - 1])) {
        --start;
    }
    return server.path.substr(start);
}
