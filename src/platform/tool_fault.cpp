#include "platform/tool_fault.h"

ToolFault::ToolFault(const char* kind, const std::string& message, const void* address)
    : message_(message), kind_(kind), address_(address) {}
