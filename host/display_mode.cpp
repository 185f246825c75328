// The display mode for screen-saver daemons (host/display_mode.h). Each maze
// is the full-screen maze at the window's size, frame for frame the one
// `maze-render --size WxH --seed N` draws.
#include "host/display_mode.h"

#include <cstdlib>
#include <cstring>

#include "common/decimal.h"
#include "host/saver.h"
#include "maze/maze.h"
#include "platform/foreign.h"

HWND displayWindow;

namespace {

const char displayClassName[] = "mazesaver.display";

DisplayModeOptions activeOptions;

// A fresh maze at the window's size, the generator going on from where it
// is. The engine keeps sizes in 16 bits: a larger window gets a maze of the
// largest size, drawn from its top-left.
void newMaze(int width, int height, uint32_t randomState) {
    if (width > 32767) width = 32767;
    if (height > 32767) height = 32767;
    endSeeding(saverEngine);
    saverEngine.framePresenter = presentToWindow;
    saverEngine.presentPixelLimit = windowsKeepTheirContents ? framePixelsPerPresent : 0;
    // Memory for a window this size may be missing: the engine then draws
    // nothing, as the saver window does in that case.
    saverEngine.setUpAwaiting(width, height, MazeView::fullScreen, randomState,
                              !saverFault("image"));
    beginSeeding(saverEngine);
}

LRESULT CALLBACK displayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        displayWindow = window;
        saverWindow = window;
        RECT client = {0, 0, 0, 0};
        GetClientRect(window, &client);
        newMaze(client.right, client.bottom, activeOptions.seeded ? activeOptions.seed : clockSeed());
        // A test may ask for the timer to fail, as when the system has none
        // left: nothing animates, and input still closes the saver.
        timerId = saverFault("timer") ? 0u : uint32_t(SetTimer(window, 0, startTickClock(), NULL));
        return 0;
    }
    case WM_SIZE:
        // The generator runs on: a seeded run stays reproducible.
        newMaze(LOWORD(lParam), HIWORD(lParam), saverEngine.randomState());
        return 0;
    case WM_ERASEBKGND:
        // The frame covers the whole window: send all of it on the next tick
        // instead of blanking first, which would flicker.
        saverEngine.damageWholeFrame();
        return 1;
    case WM_TIMER:
        runDueTicks(window);
        return 0;
    case WM_DESTROY:
        KillTimer(window, timerId);
        endSeeding(saverEngine);
        saverEngine.releaseImages();
        PostQuitMessage(0);
        return 0;
    }
    // Keys, buttons, pointer motion and close requests end nothing here.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

bool isOption(const char* argument, const char* name) {
    return strcmp(argument, name) == 0;
}

// "--window-id=N" gives its value after '='; "--window-id N" in the next
// argument.
bool optionValue(const char* argument, const char* name, int* index, int argc,
                 const char* const* argv, const char** value) {
    size_t length = strlen(name);
    if (strncmp(argument, name, length) != 0) return false;
    if (argument[length] == '=') {
        *value = argument + length + 1;
        return true;
    }
    if (argument[length] != 0) return false;
    *value = *index + 1 < argc ? argv[++*index] : nullptr;
    return true;
}

std::string windowText(uint32_t id) {
    char text[16];
    snprintf(text, sizeof text, "0x%x", unsigned(id));
    return text;
}

}  // namespace

bool wantsDisplayMode(int argc, const char* const* argv, const char* xscreensaverWindow) {
    if (argc <= 1) return xscreensaverWindow != nullptr && *xscreensaverWindow != 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (isOption(a, "--root") || isOption(a, "-root") || isOption(a, "--window-id") ||
            strncmp(a, "--window-id=", 12) == 0)
            return true;
    }
    return false;
}

bool parseWindowId(const char* text, uint32_t* id) {
    if (!text || !*text) return false;
    uint64_t value = 0;
    const char* p = text;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        if (!*p) return false;
        for (; *p; ++p) {
            int digit;
            if (*p >= '0' && *p <= '9') digit = *p - '0';
            else if (*p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
            else if (*p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
            else return false;
            value = value * 16 + uint64_t(digit);
            if (value > 0xFFFFFFFFu) return false;
        }
    } else if (!parseDecimal(p, 0, 0xFFFFFFFFu, &value)) {
        return false;
    }
    if (value == 0) return false;
    *id = uint32_t(value);
    return true;
}

int parseDisplayMode(int argc, const char* const* argv, DisplayModeOptions* options,
                     std::string* message) {
    DisplayModeOptions o;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* value = nullptr;
        if (isOption(a, "--root") || isOption(a, "-root")) {
            o.root = true;
        } else if (optionValue(a, "--window-id", &i, argc, argv, &value)) {
            if (!parseWindowId(value, &o.windowId)) {
                *message = std::string("--window-id: '") + (value ? value : "") +
                           "' is not a window id (decimal, or hexadecimal after 0x; not 0)";
                return displayBadInput;
            }
            o.windowGiven = true;
        } else if (optionValue(a, "--seed", &i, argc, argv, &value)) {
            // Read as maze-render reads it, so that every seed it takes
            // gives the same frames here.
            uint64_t seed = 0;
            if (!parseDecimal(value, 0, 0xFFFFFFFFu, &seed)) {
                *message = std::string("--seed: '") + (value ? value : "") +
                           "' is not a number from 0 to 4294967295";
                return displayBadInput;
            }
            o.seeded = true;
            o.seed = uint32_t(seed);
        } else {
            *message = std::string("unknown argument '") + a +
                       "' (the display mode takes --root, --window-id N and --seed N)";
            return displayBadInput;
        }
    }
    if (o.root && o.windowGiven) {
        *message = "--root and --window-id name two windows: give one of them";
        return displayBadInput;
    }
    // No arguments at all: started by a daemon that names its window.
    if (!o.windowGiven) o.root = true;
    *options = o;
    return 0;
}

int startDisplayMode(const DisplayModeOptions& options, const char* xscreensaverWindow,
                     FILE* err) {
    HWND target = NULL;
    std::string name;
    displayWindow = NULL;
    if (options.windowGiven) {
        target = reinterpret_cast<HWND>(uintptr_t(options.windowId));
        name = "window " + windowText(options.windowId);
    } else if (xscreensaverWindow && *xscreensaverWindow) {
        uint32_t id = 0;
        if (!parseWindowId(xscreensaverWindow, &id)) {
            fprintf(err,
                    "mazesaver: XSCREENSAVER_WINDOW='%s' is not a window id (decimal, or "
                    "hexadecimal after 0x; not 0)\n",
                    xscreensaverWindow);
            return displayBadInput;
        }
        target = reinterpret_cast<HWND>(uintptr_t(id));
        name = "window " + windowText(id) + " (XSCREENSAVER_WINDOW)";
    } else {
        target = GetRootWindowHandle();
        name = "root window";
    }

    saverMode = modeFullScreen;
    activeOptions = options;

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = displayWindowProc;
    windowClass.hInstance = moduleInstance;
    windowClass.lpszClassName = displayClassName;
    RegisterClassA(&windowClass);  // already there when started a second time

    const char* display = getenv("DISPLAY");
    HWND attached = NULL;
    AttachResult result =
        target ? AttachToForeignWindow(displayClassName, target, &attached) : attachNoDisplay;
    if (result == attachNoDisplay) {
        fprintf(err, "mazesaver: cannot open the X display (DISPLAY=%s)\n",
                display ? display : "unset");
        return displayNoWindow;
    }
    if (result != attachOk) {
        fprintf(err, "mazesaver: no %s to draw into on display %s\n", name.c_str(),
                display ? display : "(unset)");
        return displayNoWindow;
    }
    return 0;
}

int displayModeMain(int argc, const char* const* argv) {
    DisplayModeOptions options;
    std::string reason;
    if (parseDisplayMode(argc, argv, &options, &reason) != 0) {
        fprintf(stderr, "mazesaver: %s\n", reason.c_str());
        return displayBadInput;
    }
    int status = startDisplayMode(options, getenv("XSCREENSAVER_WINDOW"), stderr);
    if (status != 0) return status;
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
