#pragma once

// Moves registry trees between the registry and memory, through open keys only, so that it
// works while the predefined keys are redirected.

#include "core/registry_tree.h"
#include "platform/worker_threads.h"

#include <windows.h>

#include <string>

std::wstring WideFromUtf16(const std::u16string& text);
std::u16string Utf16FromWide(const std::wstring& text);

// Everything below key that this user may read; the tree's own name is left empty.
LSTATUS ReadRegistryTree(HKEY key, RegistryTree& tree);

// Reads as ReadRegistryTree does and deletes each key read, key itself too, in the same walk:
// key must be open with DELETE access. What cannot go is left where it was. The trees two
// levels below key are taken by the workers at once, since under Wine the calls' waits for the
// wine server are most of a capture's time.
LSTATUS TakeRegistryTree(HKEY key, RegistryTree& tree, WorkerThreads& workers);

// Creates every subkey of tree below key and sets every value, keeping what key already holds.
LSTATUS WriteRegistryTree(HKEY key, const RegistryTree& tree);

// Deletes name below parent with all its subkeys; a missing key is no error.
LSTATUS DeleteRegistryTree(HKEY parent, const std::wstring& name);
