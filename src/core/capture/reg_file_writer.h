#pragma once

// The .reg file that regedit writes and reg import reads, made from trees held in memory. Pure.

#include "core/capture/capture_model.h"

#include <string>
#include <vector>

// The whole text: the version line, then every key the server wrote depth-first in the order of
// its subkeys, each once with its values, lines ending in CR LF.
std::u16string RegFileText(const CaptureModel& model);

// UTF-16LE with a byte order mark, as the file is stored.
std::string RegFileBytes(const std::u16string& text);
