#pragma once

// Sends other modules' calls of some functions to replacements for as long as it lives: the
// import tables of every module loaded now and of every module loaded meanwhile, and what
// GetProcAddress hands out for them. The tool's own executable keeps calling the originals, so
// a replacement reaches the original by calling it by its usual name.
//
// It cannot see a call that does not go through an import or GetProcAddress: an address found
// by walking a module's export table, a system call made directly, or another process.

#include <windows.h>

#include <vector>

struct ImportReplacement {
    // The function's name and every module that exports it under that name (advapi32 and
    // kernelbase, say): a module may have bound the address of any of them. These modules'
    // own imports are left alone, so that one calling another still reaches the original.
    const char* name;
    std::vector<const char*> exportingModules;
    FARPROC replacement;
};

// One at a time in a process.
class ReplacedImports {
public:
    explicit ReplacedImports(const std::vector<ImportReplacement>& replacements);
    ReplacedImports(const ReplacedImports&) = delete;
    ReplacedImports& operator=(const ReplacedImports&) = delete;
    ~ReplacedImports();
};
