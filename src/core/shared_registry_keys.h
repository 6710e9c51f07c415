#pragma once

// Which keys an uninstaller may delete whole. A capture cannot see what the target machine holds,
// so the rule is one of names: the containers every registration shares (the roots, Software,
// the classes and their CLSID, Interface, TypeLib, AppID... keys, the file types and the shell's
// own classes) are never deleted; a key directly below a container of registrations (a class, an
// interface, a type library, a ProgID) is the server's own and goes whole; any other key the
// server wrote in loses its values and goes only when nothing is left in it. Pure.

#include <string>

enum class KeyOwnership {
    Shared,   // left in place; only the server's values in it are deleted
    Own,      // deleted with everything below it
    WrittenIn // the server's values deleted, then the key itself when it is empty
};

// Where the key's path starts: in the classes (HKEY_CLASSES_ROOT), in a hive (HKEY_LOCAL_MACHINE,
// HKEY_CURRENT_USER, HKEY_CURRENT_CONFIG) or in HKEY_USERS, whose keys are the users' hives.
enum class RootKind { Classes, Hive, Users };

// path: below the root, backslash-separated, e.g. Software\Classes\CLSID\{...}.
KeyOwnership OwnershipOf(RootKind root, const std::u16string& path);
