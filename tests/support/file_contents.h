#pragma once

#include <string>
#include <vector>

// The whole file as bytes; empty when it does not exist.
std::string ReadWholeFile(const std::string& path);

// The file split at LF, without the line ends; a last line without LF counts too.
std::vector<std::string> ReadLines(const std::string& path);

bool FileExists(const std::string& path);
