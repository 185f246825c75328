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


// The table, member by member.
PlatformBackend makeNoDisplayBackend() {
    PlatformBackend backend;
    backend.name = "none";
    backend.open = [] { return true; };
    backend.clock = platformMonotonicClock;
    backend.createWindow = noWindow;
    backend.attachWindow = noAttach;
    backend.destroyWindow = [](PlatformWindow*) {};
    backend.readEvents = noEvents;
    backend.wait = sleepFor;
    backend.present = [](PlatformWindow*, const DibCopy&) {};
    backend.fill = [](PlatformWindow*, const RECT&, int, int, int) {};
    backend.getCursor = noCursor;
    backend.setCursor = [](int, int) { return false; };
    backend.cursorCounter = [](int) {};
    backend.screenSize = noScreen;
    backend.monitors = [](std::vector<PlatformMonitor>*) {};
    backend.messageBox = messageToStandardError;
    backend.findTopLevel = [](const char*) -> HWND { return nullptr; };
    backend.foreground = []() -> HWND { return nullptr; };
    backend.foreignRect = [](HWND, RECT*) { return false; };
    backend.rootWindow = []() -> HWND { return nullptr; };
    return backend;
}

}  // namespace

const PlatformBackend noDisplayBackend = makeNoDisplayBackend();
