#pragma once

// The words of every format's refusals and left-out lines, in one place, so that each format
// says the same of the same thing. Pure.

#include "core/capture/capture_formats.h"

#include <cstdint>
#include <string>

// "nothing captured, " and what: a refusal not tied to one format.
std::string NothingCaptured(const std::string& what);

// "nothing captured, a WiX source cannot hold " and what.
std::string CannotHold(const CaptureFormat& format, const std::string& what);

// The refusal of a registry link at the key.
std::string LinkRefusal(const CaptureFormat& format, const std::u16string& keyPath);

// "left out of the WiX source, " and what.
std::string LeftOutOf(const CaptureFormat& format, const std::string& what);

// A key's full name, or a value's name, as every line shows a name (core/shown_name.h), UTF-8.
std::string ShownUtf8(const std::u16string& name);

// "the default value of KEY" or "the value "NAME" of KEY".
std::string ValueOfKey(const std::u16string& valueName, const std::u16string& keyPath);

// A value's type by the registry's name for it (REG_QWORD), or "type 0x0000000C".
std::string RegistryTypeName(std::uint32_t type);

// The lines of every key a machine-wide installer leaves out (ModelKey::forUser): each key that
// holds values and each empty key at the end of a path, which the server wrote for the
// capturing user and the package would write for every user of every machine.
std::vector<std::string> ForUserLines(const CaptureFormat& format, const CaptureModel& model);

struct RegFileRefusal;

// The refusal of what no format holds (reg_file_limits.h), in the format's words.
std::string RefusalLine(const RegFileRefusal& refusal, const CaptureFormat& format);
