// The display mode for screen-saver daemons (host/display_mode.h). Each maze
// is the full-screen maze at the window's size, frame for frame the one
// `maze-render --size WxH --seed N` draws.
#include "host/display_mode.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/decimal.h"
#include "host/saver.h"
#include "maze/maze.h"
#include "platform/foreign.h"

HWND displayWindow;

namespace {

const char displayClassName[] = "mazesaver.display";

DisplayModeOptions activeOptions;

// One maze per window: on X11 the one window, on Wayland one for each output.
// The first window's engine is saverEngine, seeded on a worker thread; the
// others seed in their own ticks.
struct DisplayMaze {
    HWND window;
    MazeEngine* engine;
    uint32_t timer;
    TickClock clock;
};
std::vector<DisplayMaze> displayMazes;
int displayWindowsMade;  // windows created so far: the n-th takes seed + n

DisplayMaze* mazeOf(HWND window) {
    for (DisplayMaze& maze : displayMazes)
        if (maze.window == window) return &maze;
    return nullptr;
}

// A fresh maze at the window's size, the generator going on from where it
// is. The engine keeps sizes in 16 bits: a larger window gets a maze of the
// largest size, drawn from its top-left.
void newMaze(MazeEngine& engine, int width, int height, uint32_t randomState) {
    if (width > 32767) width = 32767;
    if (height > 32767) height = 32767;
    const bool seeded = &engine == &saverEngine;
    if (seeded) endSeeding(engine);
    engine.framePresenter = presentToWindow;
    engine.presentPixelLimit = windowsKeepTheirContents ? framePixelsPerPresent : 0;
    // Memory for a window this size may be missing: the engine then draws
    // nothing, as the saver window does in that case.
    if (seeded) {
        engine.setUpAwaiting(width, height, MazeView::fullScreen, randomState,
                             !saverFault("image"));
        beginSeeding(engine);
    } else {
        engine.setUp(width, height, MazeView::fullScreen, randomState, !saverFault("image"));
    }
}

LRESULT CALLBACK displayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        const bool first = displayMazes.empty();
        if (first) {
            displayWindow = window;
            saverWindow = window;
        }
        // Each window its own maze: the seed given (or the clock) for the
        // first, the next values for the others.
        const uint32_t base = activeOptions.seeded ? activeOptions.seed : clockSeed();
        const uint32_t seed = base + uint32_t(displayWindowsMade++);
        DisplayMaze maze = {window, first ? &saverEngine : new MazeEngine(), 0, TickClock()};
        RECT client = {0, 0, 0, 0};
        GetClientRect(window, &client);
        newMaze(*maze.engine, client.right, client.bottom, seed);
        // A test may ask for the timer to fail, as when the system has none
        // left: nothing animates, and input still closes the saver.
        const UINT interval = startTickClock(maze.clock);
        maze.timer = saverFault("timer") ? 0u : uint32_t(SetTimer(window, 0, interval, NULL));
        if (first) timerId = maze.timer;
        displayMazes.push_back(maze);
        return 0;
    }
    case WM_SIZE:
        // The generator runs on: a seeded run stays reproducible.
        if (DisplayMaze* maze = mazeOf(window))
            newMaze(*maze->engine, LOWORD(lParam), HIWORD(lParam), maze->engine->randomState());
        return 0;
    case WM_ERASEBKGND:
        // The frame covers the whole window: send all of it on the next tick
        // instead of blanking first, which would flicker.
        if (DisplayMaze* maze = mazeOf(window)) maze->engine->damageWholeFrame();
        return 1;
    case WM_TIMER: {
        DisplayMaze* maze = mazeOf(window);
        if (!maze) return 0;
        runDueTicks(window, *maze->engine, maze->clock, maze->engine == &saverEngine);
        return 0;
    }
    case WM_DESTROY: {
        DisplayMaze* maze = mazeOf(window);
        if (!maze) return 0;
        KillTimer(window, maze->timer);
        MazeEngine* engine = maze->engine;
        displayMazes.erase(displayMazes.begin() + (maze - displayMazes.data()));
        if (engine == &saverEngine) {
            endSeeding(saverEngine);
            saverEngine.releaseImages();
        } else {
            delete engine;
        }
        // The mode ends with its last window.
        if (displayMazes.empty()) PostQuitMessage(0);
        return 0;
    }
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
    displayWindowsMade = 0;
    // What an earlier start left (its windows went with the platform's
    // state) is not this start's.
    for (DisplayMaze& maze : displayMazes)
        if (maze.engine != &saverEngine) delete maze.engine;
    displayMazes.clear();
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
    // A Wayland session was tried unless X11 was asked for.
    const char* forced = getenv("MAZESAVER_BACKEND");
    const char* wayland = forced && strcmp(forced, "x11") == 0 ? nullptr : getenv("WAYLAND_DISPLAY");
    HWND attached = NULL;
    AttachResult result =
        target ? AttachToForeignWindow(displayClassName, target, &attached) : attachNoDisplay;
    if (result == attachNoDisplay) {
        if (wayland && *wayland)
            fprintf(err,
                    "mazesaver: cannot reach the Wayland compositor (WAYLAND_DISPLAY=%s) nor "
                    "open the X display (DISPLAY=%s)\n",
                    wayland, display ? display : "unset");
        else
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
