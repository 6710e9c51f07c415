#pragma once

#include <windows.h>

#include <string>

// Registry links for the tests that make them or clean up after a server that did.

// \Registry\User\<the user's SID>\key, the kernel's name of a key of the user's, which is what a
// link's target must be; key empty for the user's own.
std::wstring KernelNameOfTheUsersKey(const std::wstring& key);

// Makes name below parent a link to target (a kernel name).
bool MakeLink(HKEY parent, const std::wstring& name, const std::wstring& target);

// Deletes the key at path, a link as the link itself, not its target; the key must have no
// subkeys. A missing key is no error.
void DeleteKeyAsItself(HKEY root, const std::wstring& path);
