#pragma once

#include "child_process.h"

#include <gtest/gtest.h>

#include <string>

// The tool is built beside this test program; the samples, their client and the runtime DLLs
// they use in the build's folder of servers.
std::wstring ToolPath();
std::wstring ServerFolder();
std::wstring ServerPath(const wchar_t* fileName);

std::string Narrow(const std::wstring& text);

// comenrol OPTION "DLL", OPTION being /r or /u.
ChildResult RunComenrol(const char* option, const std::wstring& dllPath);

ChildResult RunSampleClient(const std::string& argument);

// Standard output, then standard error.
std::string Printed(const ChildResult& result);

// Started, finished in time and exited with status 0; says what it printed when not.
testing::AssertionResult Succeeded(const ChildResult& result);
