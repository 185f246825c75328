/*
 * Reads command-line numbers digit by digit, refusing a number as soon as it would pass high, so
 * no digit count overflows. parseSize cuts the text at its first 'x' and reads each side by the
 * same rule.
 */
#include "common/decimal.h"

#include <cstring>
#include <string>

bool parseDecimal(const char* text, uint64_t low, uint64_t high, uint64_t* value) {
    if (!text || !*text) return false;
    uint64_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        const uint64_t digit = uint64_t(*p - '0');
        // v * 10 + digit <= high, asked without computing anything larger.
        if (digit > high || v > (high - digit) / 10) return false;
        v = v * 10 + digit;
    }
    if (v < low) return false;
    *value = v;
    return true;
}

bool parseSize(const char* text, uint64_t high, uint64_t* width, uint64_t* height) {
    if (!text) return false;
    const char* cross = std::strchr(text, 'x');
    if (!cross) return false;
    uint64_t w = 0, h = 0;
    // The width is copied into its own string because parseDecimal reads up to a terminating zero.
    // A second 'x' lands in the height and fails there.
    if (!parseDecimal(std::string(text, cross).c_str(), 1, high, &w) ||
        !parseDecimal(cross + 1, 1, high, &h))
        return false;
    *width = w;
    *height = h;
    return true;
}
