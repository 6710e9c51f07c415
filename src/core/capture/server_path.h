#pragma once

// Where a captured value names the server's file or its folder, so that an installer's source
// can put the installed file's and folder's names there instead. Paths are matched as Windows
// matches them: every character as Windows upper-cases it (windows_case.h), '/' and '\' alike,
// the long and the short (8.3) form, a folder only where a path ends. The one matcher of the
// server's path for every format and for what the server owns. Pure.

#include "core/capture/capture_model.h"

#include <string>
#include <vector>

struct PathPiece {
    enum class Kind {
        Text,         // text: as captured
        ServerFile,   // the server's full path
        Folder,       // the server's folder, not followed by a separator
        FolderEntry,  // the folder and a separator, then text: what follows it in the folder
    };
    Kind kind;
    std::u16string text;
};

// The value's text cut into pieces that, with the server's own path and folder put back, give
// the text again. A folder matches only where a path ends: at the end, at a separator, or at a
// character that ends a name in a value (a quote, ',', ';', a space, a control character). The
// server's full path matches only where a name ends; a longer name is an entry of the folder.
// A server in the root of a drive has no folder to match.
std::vector<PathPiece> InstalledPathPieces(const std::u16string& text,
                                           const CapturedServer& server);

// The files of the server's folder other than the server that the string values (REG_SZ,
// REG_EXPAND_SZ, REG_MULTI_SZ) of the keys and all below them name, as the values name them
// (relative to the folder, a type library's resource number left off), each once, in the order
// they are first named: the installer must carry them too.
std::vector<std::u16string> OtherFilesNamed(const std::vector<const ModelKey*>& keys,
                                            const CapturedServer& server);

// Whether a server entry's text (a path, maybe quoted, maybe with arguments or a type library's
// resource number after it) names the server's file, or, with orFileOfItsFolder, another file
// directly in its folder. A bare file name names the server's file when it is the server's name.
bool NamesServerFile(const std::u16string& text, const CapturedServer& server,
                     bool orFileOfItsFolder);

// The server's file name: what follows the last separator of its path.
std::u16string ServerFileName(const CapturedServer& server);
