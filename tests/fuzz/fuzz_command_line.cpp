// Fuzzes parseCommandLine with arbitrary bytes. The input, cut at its first
// NUL, is copied into a buffer of exactly its length plus the terminator, so
// AddressSanitizer reports any read past the text. The result, the mode and
// the window handle are checked against a plain model: the sixteen switches
// searched in table order by a simple scan, the first one present wins, the
// number after it read as atol does and held to the 32-bit range, and 0
// replaced by the foreground window.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/saver.h"
#include "platform/headless.h"

namespace {

// A handle no parsed number is likely to produce, standing for the window
// in the foreground.
const HWND foregroundWindow = reinterpret_cast<HWND>(uintptr_t(0x5eed0042));
// parseCommandLine must leave the mode alone when it finds no switch.
const int16_t untouchedMode = 77;

struct ModelSwitch {
    char first, second;
    int16_t mode;
};

// Configure, preview, full screen, change password; within each, hyphen
// lower case, hyphen upper case, slash lower case, slash upper case.
const ModelSwitch modelSwitches[16] = {
    {'-', 'c', 0}, {'-', 'C', 0}, {'/', 'c', 0}, {'/', 'C', 0},
    {'-', 'p', 1}, {'-', 'P', 1}, {'/', 'p', 1}, {'/', 'P', 1},
    {'-', 's', 2}, {'-', 'S', 2}, {'/', 's', 2}, {'/', 'S', 2},
    {'-', 'a', 3}, {'-', 'A', 3}, {'/', 'a', 3}, {'/', 'A', 3},
};

// Offset of the first occurrence of the two characters in text, or -1.
long findPair(const char* text, size_t length, char first, char second) {
    for (size_t i = 0; i + 1 < length; ++i)
        if (text[i] == first && text[i + 1] == second) return long(i);
    return -1;
}

// atol's number: the C library reads it (base 10, white space, one sign),
// saturating at its own 64-bit range; the host keeps handles in 32 bits and
// holds larger values at the nearest end.
int32_t modelNumber(const char* text) {
    errno = 0;
    long long value = strtoll(text, nullptr, 10);
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return int32_t(value);
}

[[noreturn]] void fail(const char* what, const char* text) {
    fprintf(stderr, "parseCommandLine: %s for text \"%s\"\n", what, text);
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    headlessStart();
    headlessSetForegroundWindow(foregroundWindow);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const void* nul = memchr(data, 0, size);
    const size_t length = nul ? size_t(static_cast<const uint8_t*>(nul) - data) : size;
    char* text = static_cast<char*>(malloc(length + 1));
    if (!text) return 0;
    memcpy(text, data, length);
    text[length] = 0;

    int expectedResult = 0;
    int16_t expectedMode = untouchedMode;
    HWND expectedParent = nullptr;
    if (length == 0) {
        expectedMode = 0;
    } else {
        long at = -1;
        for (const ModelSwitch& entry : modelSwitches) {
            at = findPair(text, length, entry.first, entry.second);
            if (at >= 0) {
                expectedMode = entry.mode;
                break;
            }
        }
        if (at < 0) {
            expectedResult = 1;
        } else {
            int32_t number = modelNumber(text + at + 2);
            expectedParent = number == 0 ? foregroundWindow
                                         : reinterpret_cast<HWND>(intptr_t(number));
        }
    }

    HWND parent = reinterpret_cast<HWND>(uintptr_t(0xdead));
    int16_t mode = untouchedMode;
    const int result = parseCommandLine(text, &parent, &mode);
    if (result != expectedResult) fail("wrong result", text);
    if (mode != expectedMode) fail("wrong mode", text);
    if (parent != expectedParent) fail("wrong window handle", text);
    free(text);
    return 0;
}
