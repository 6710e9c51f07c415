#pragma once

#include "ansi_text.h"
#include "child_process.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

// The tool is built beside this test program; the samples, their client and the runtime DLLs
// they use in the build's folder of servers.
std::wstring ToolPath();
std::wstring ServerPath(const wchar_t* fileName);

// comenrol OPTIONS "DLL", OPTIONS being switches such as /r or /u /user, with the variables
// given set in its environment.
ChildResult RunComenrol(const std::string& options, const std::wstring& dllPath,
                        const std::map<std::string, std::string>& environment = {});

// A program of Wine's system folder, e.g. qcap.dll.
std::wstring SystemPath(const wchar_t* fileName);

ChildResult RunSampleClient(const std::string& argument);

// Standard output, then standard error.
std::string Printed(const ChildResult& result);

// Started, finished in time and exited with status 0; says what it printed when not.
testing::AssertionResult Succeeded(const ChildResult& result);
