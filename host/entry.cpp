// Program entry and the screen-saver switches of the command line.
#include <cstring>

#include "host/session.h"
#include "maze/maze.h"

const SwitchEntry switchTable[16] = {
    {"-c", 0}, {"-C", 0}, {"/c", 0}, {"/C", 0}, {"-p", 1}, {"-P", 1}, {"/p", 1}, {"/P", 1},
    {"-s", 2}, {"-S", 2}, {"/s", 2}, {"/S", 2}, {"-a", 3}, {"-A", 3}, {"/a", 3}, {"/A", 3},
};

int32_t readWindowNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Accumulated toward the sign, stopping at the limit, so nothing
    // overflows however many digits follow.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > limit) value = limit;
    }
    return negative ? int32_t(-value) : int32_t(value);
}

int parseCommandLine(const char* text, HWND* parent, int16_t* mode) {
    *parent = NULL;
    if (lstrlenA(text) == 0) {
        *mode = 0;
        return 0;
    }
    const SwitchEntry* found = NULL;
    const char* match = NULL;
    for (const SwitchEntry& entry : switchTable) {
        match = strstr(text, entry.text);
        if (match) {
            found = &entry;
            break;
        }
    }
    if (!found) return 1;
    *mode = found->mode;
    *parent = reinterpret_cast<HWND>(static_cast<LONG_PTR>(readWindowNumber(match + 2)));
    if (*parent == NULL) *parent = GetForegroundWindow();
    return 0;
}

// The Windows program's entry (on Linux, host/linux_main.cpp calls it): one
// session for the whole run.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    SaverSession session;
    return session.runSaver(instance, commandLine);
}
