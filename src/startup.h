#pragma once

// Puts the process in the state the tool's logic and the servers it calls run in.
void PrepareProcess();

// Empties the x87 unit and gives it the start-up control word, dropping any fault flags.
void ResetFloatingPointUnit();

// 64-bit precision, round to nearest, invalid operation, zero divide and overflow unmasked.
constexpr unsigned short X87ControlWord = 0x1332;
