#pragma once

// The name of the temporary file that a run writes beside FILE before renaming it over FILE. It
// says which run wrote it, so that a later run writing FILE can remove what runs that ended
// mid-write left there, and tell it from a live run's file and from the user's own. Pure.

#include "core/run_identity.h"

#include <optional>
#include <string>

// <FILE's name>.comenrol-<process id>-<start time>
std::wstring TemporaryFileName(const std::wstring& fileName, const RunIdentity& run);

// What FindFirstFileW finds FILE's temporary files by, and others' files besides.
std::wstring TemporaryFilesPattern(const std::wstring& fileName);

// The run that wrote a temporary file of FILE, from what follows FILE's name in the file's name
// (the caller compares that part as the file system compares names), or nothing when the name is
// no temporary file's. Earlier versions gave the process id alone.
std::optional<RunIdentity> TemporaryFileOwnerOf(const std::wstring& afterFileName);
