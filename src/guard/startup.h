#pragma once

// Puts the process in the state the tool's logic and the servers it calls run in.
void PrepareProcess();

// Empties the x87 unit and gives it the start-up control word, dropping any fault flags; on x64
// the SSE unit gets its start-up control word too.
void ResetFloatingPointUnit();

// 64-bit precision, round to nearest, invalid operation, zero divide and overflow unmasked.
constexpr unsigned short X87ControlWord = 0x1332;

// The same for SSE, which x64 code uses for its floating point: invalid operation, zero divide
// and overflow unmasked, the rest masked, round to nearest, no flags raised.
constexpr unsigned SseControlWord = 0x1900;
