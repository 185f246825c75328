// The display mode for screen-saver daemons (host/display_mode.h). Each maze
// is the full-screen maze at the window's size, frame for frame the one
// `maze-render --size WxH --seed N` draws.
#include "host/display_mode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/decimal.h"
#include "host/session.h"
#include "maze/maze.h"
#include "platform/foreign.h"

namespace {

const char displayClassName[] = "mazesaver.display";

// The window's maze when it is one of the session's further outputs, else
// null (the session's own window, or none of its windows).
SaverSession::OutputMaze* otherOutputOf(SaverSession& session, HWND window) {
    for (auto& output : session.otherOutputs)
        if (output->window == window) return output.get();
    return nullptr;
}

// A further output's fresh maze at the window's size, the generator going on
// from where it is; seeded on a worker thread, as the first output's is (an
// 8K maze takes seconds to seed).
void newOutputMaze(SaverSession::OutputMaze& output, int32_t width, int32_t height,
                   uint32_t randomState) {
    output.seeding.end();
    MazeEngine& engine = output.engine;
    engine.framePresenter = presentToWindow;
    engine.presentPixelLimit = windowsKeepTheirContents() ? framePixelsPerPresent : 0;
    // Memory for a window this size may be missing: the engine then draws
    // nothing, as the saver window does in that case.
    engine.setUpAwaiting(std::min(width, maxMazeSide), std::min(height, maxMazeSide),
                         MazeView::fullScreen, randomState, !saverFault("image"));
    output.seeding.begin();
}

// The daemon's windows over the running session (on X11 the one window, on
// Wayland one for each output): a window's size is its maze's, its timer
// ticks it, and nothing the user does ends anything here.
LRESULT CALLBACK displayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SaverSession* running = runningSession();
    if (!running) return DefWindowProcA(window, message, wParam, lParam);
    SaverSession& session = *running;
    const bool own = session.outputWindowLive && window == session.saverWindow;
    SaverSession::OutputMaze* other = own ? nullptr : otherOutputOf(session, window);
    switch (message) {
    case WM_CREATE: {
        // Each window its own maze: the seed given (or the clock) for the
        // first, the next values for the others.
        const uint32_t seed = session.saverSeed() + uint32_t(session.outputWindowsMade++);
        RECT client = {0, 0, 0, 0};
        GetClientRect(window, &client);
        // A test may ask for the timer to fail, as when the system has none
        // left: nothing animates.
        const bool noTimer = saverFault("timer") != 0;
        if (!session.outputWindowLive && session.otherOutputs.empty()) {
            session.saverWindow = window;
            session.outputWindowLive = true;
            session.start(client.right, client.bottom, MazeView::fullScreen, seed);
            session.startClock();
            session.timerId = noTimer ? 0u : uint32_t(setTickTimer(window, session.tickClock));
            return 0;
        }
        std::unique_ptr<SaverSession::OutputMaze> output(new SaverSession::OutputMaze());
        output->window = window;
        newOutputMaze(*output, client.right, client.bottom, seed);
        startTickClock(output->clock, window);
        output->timer = noTimer ? 0u : uint32_t(setTickTimer(window, output->clock));
        session.otherOutputs.push_back(std::move(output));
        return 0;
    }
    case WM_SIZE:
        // The generator runs on: a seeded run stays reproducible.
        if (own)
            session.resize(LOWORD(lParam), HIWORD(lParam));
        else if (other)
            newOutputMaze(*other, LOWORD(lParam), HIWORD(lParam), other->engine.randomState());
        return 0;
    case WM_ERASEBKGND:
        // The frame covers the whole window: send all of it on the next tick
        // instead of blanking first, which would flicker.
        if (own) session.saverEngine.damageWholeFrame();
        if (other) other->engine.damageWholeFrame();
        return 1;
    case WM_TIMER:
        if (own) session.tick(window);
        if (other) runDueTicks(window, other->engine, other->clock, [other] {
                other->seeding.aheadAfterTick();
            });
        return 0;
    case WM_DESTROY:
        if (own) {
            KillTimer(window, saverTimerId);
            session.outputWindowLive = false;
            session.stop();
        } else if (other) {
            KillTimer(window, saverTimerId);
            other->seeding.end();
            for (size_t i = 0; i < session.otherOutputs.size(); ++i)
                if (session.otherOutputs[i].get() == other)
                    session.otherOutputs.erase(session.otherOutputs.begin() + long(i));
        } else {
            return 0;
        }
        // The mode ends with its last window.
        if (!session.outputWindowLive && session.otherOutputs.empty()) PostQuitMessage(0);
        return 0;
    }
    // Keys, buttons, pointer motion and close requests end nothing here.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

// FNV-1a (32 bits) of an output's name: names that differ in one letter
// differ in many bits.
uint32_t outputNameMix(const char* name) {
    uint32_t hash = 2166136261u;
    for (const char* c = name; *c; ++c) hash = (hash ^ uint8_t(*c)) * 16777619u;
    return hash;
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

int startDisplayMode(SaverSession& session, const DisplayModeOptions& options,
                     const char* xscreensaverWindow, FILE* err) {
    HWND target = NULL;
    std::string name;
    session.saverWindow = NULL;
    // What an earlier start left (its windows went with the platform's
    // state) is not this start's.
    session.outputWindowLive = false;
    session.otherOutputs.clear();
    session.outputWindowsMade = 0;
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

    session.saverMode = modeFullScreen;
    if (options.seeded) {
        const uint32_t seed = options.seed;
        session.saverSeed = [seed] { return seed; };
    } else if (const char* output = getenv("SWAYLOCK_PLUGIN_OUTPUT_NAME")) {
        // swaylock-plugin starts one process per output, all in the same
        // second: the output's name mixed into the clock gives each output
        // a maze of its own.
        const uint32_t mix = outputNameMix(output);
        session.saverSeed = [mix] { return clockSeed() ^ mix; };
    }

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = displayWindowProc;
    windowClass.hInstance = session.moduleInstance;
    windowClass.lpszClassName = displayClassName;
    RegisterClassA(&windowClass);  // already there when started a second time

    const char* display = getenv("DISPLAY");
    // A Wayland session was tried unless X11 was asked for.
    const char* forced = getenv("MAZESAVER_BACKEND");
    const char* wayland = forced && strcmp(forced, "x11") == 0 ? nullptr : getenv("WAYLAND_DISPLAY");
    HWND attached = NULL;
    makeRunning(&session);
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
    SaverSession session;
    int status = startDisplayMode(session, options, getenv("XSCREENSAVER_WINDOW"), stderr);
    if (status != 0) return status;
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
