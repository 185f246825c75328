// The backend for no display at all: no windows and no input; a message
// loop only waits for its timers, and a message box goes to the error output.
#include <time.h>

#include <cstdio>

#include "platform/internal.h"

namespace {

bool noWindow(PlatformWindow*) { return false; }
bool noAttach(PlatformWindow*, HWND) { return false; }
void noEvents() {}

bool sleepFor(int timeoutMs) {
    if (timeoutMs < 0) return false;
    struct timespec pause = {timeoutMs / 1000, long(timeoutMs % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
    return true;
}

bool noCursor(POINT* point) {
    point->x = 0;
    point->y = 0;
    return false;
}

void noScreen(int* width, int* height) {
    *width = 0;
    *height = 0;
}

// Without a display a message goes to the error output.
int messageToStandardError(const char* text, const char* caption, UINT) {
    fprintf(stderr, "%s: %s\n", cp932ToUtf8(caption).c_str(), cp932ToUtf8(text).c_str());
    return IDOK;
}

}  // namespace

const PlatformBackend noDisplayBackend = {
    "none",
    [] { return true; },
    platformMonotonicClock,
    noWindow,
    noAttach,
    [](PlatformWindow*) {},
    noEvents,
    sleepFor,
    [](PlatformWindow*, const DibCopy&) {},
    [](PlatformWindow*, const RECT&, int, int, int) {},
    noCursor,
    [](int, int) { return false; },
    [](int) {},
    noScreen,
    [](std::vector<PlatformMonitor>*) {},
    messageToStandardError,
    [](const char*) -> HWND { return nullptr; },
    []() -> HWND { return nullptr; },
    [](HWND, RECT*) { return false; },
    []() -> HWND { return nullptr; },
    nullptr,
    nullptr,
    nullptr,
};
