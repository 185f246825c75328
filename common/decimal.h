// The decimal numbers of command lines, read the same way by every program
// here: the saver's display mode, maze-render and the benchmarks.
#pragma once
#include <cstdint>

// Reads an unsigned decimal number: one or more digits and nothing else (no
// sign, no blanks, no base prefix; leading zeros are fine). True with
// *value set when the number lies from low to high; false otherwise, with
// *value untouched. Any number of digits is read without overflow.
bool parseDecimal(const char* text, uint64_t low, uint64_t high, uint64_t* value);

// Reads a size "WxH": two such numbers from 1 to high joined by one 'x'.
// True with *width and *height set; false otherwise, with both untouched.
bool parseSize(const char* text, uint64_t high, uint64_t* width, uint64_t* height);
