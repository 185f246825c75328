// The contract between the platform core (core.cpp: classes, windows, the
// message queue, timers, device contexts, the cursor counter) and a windowing
// backend. Each backend fills one table in its own files, member by member,
// and keeps its own state, per window behind PlatformWindow::native:
//   x11Backend       x11.cpp, dialog.cpp   windows on an X display
//   waylandBackend   wayland.cpp           surfaces of a Wayland compositor
//   noDisplayBackend nodisplay.cpp         no display at all: no windows
//   headlessBackend  headless.cpp          no display, a virtual clock: only in
//                                          the test programs (platform_headless)
// The core reaches a backend only through this table: what the backend is
// (its properties) and what it does (its functions).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows.h"

struct PlatformWindow;

// A SetDIBitsToDevice request resolved against the window: the visible
// destination rectangle, and the stored blue-green-red bytes of its top-left
// pixel with the distance from one destination row's source to the next.
struct DibCopy {
    int destX, destY, width, height;
    const uint8_t* first;
    ptrdiff_t rowStep;
};

// One monitor of the display, in screen coordinates.
struct PlatformMonitor {
    RECT rect;
    bool primary;
};

struct PlatformBackend {
    const char* name = nullptr;

    // What the backend is.
    // A window keeps what was presented to it until an exposure says it lost
    // it (WM_PAINT for that part): presenting the changed part of a frame is
    // enough.
    bool keepsWindowContents = false;
    // A topmost full-screen window can hold the keyboard and the pointer.
    bool canGrab = false;
    // The clock is virtual and moves only while the message loop waits (a
    // test's clock): a loop with nothing to wait for is a test's mistake and
    // is said so.
    bool virtualClock = false;
    // The display says when a window may show its next picture (it calls
    // platformDisplayReady): a window's timer can come then instead of by
    // its interval.
    bool tellsWhenReady = false;

    // What it does.
    // Connects to the display; false when there is none to be had.
    bool (*open)() = nullptr;
    // Milliseconds of a clock that never goes back.
    uint64_t (*clock)() = nullptr;

    // The native side of a window the core has recorded (class, styles,
    // rectangle, parent): false when it cannot be made.
    bool (*createWindow)(PlatformWindow* window) = nullptr;
    // The native side of a window that stands for another program's window
    // (platform/foreign.h): takes that window's size; false when it names
    // nothing that can be drawn into.
    bool (*attachWindow)(PlatformWindow* window, HWND foreign) = nullptr;
    // Lets go of the native side (never another program's window itself).
    void (*destroyWindow)(PlatformWindow* window) = nullptr;

    // Reads what has arrived (input, exposure, windows gone) into the
    // thread's queue without waiting.
    void (*readEvents)() = nullptr;
    // Nothing is ready: waits up to timeoutMs (negative: with no limit) for
    // something to happen, reading it into the queue. False when nothing
    // can ever happen (no timer and no input to wait for).
    bool (*wait)(int timeoutMs) = nullptr;

    // Puts part of a frame into the window. The parts presented through one
    // device context (GetDC or BeginPaint up to its release) make one
    // presentation: a backend may hold them until presented() and then show
    // them together.
    void (*present)(PlatformWindow* window, const DibCopy& copy) = nullptr;
    // The presentation through a device context is over (ReleaseDC,
    // EndPaint) and had at least one part; null: nothing to do then.
    void (*presented)(PlatformWindow* window) = nullptr;
    void (*fill)(PlatformWindow* window, const RECT& rect, int red, int green, int blue) = nullptr;

    bool (*getCursor)(POINT* point) = nullptr;
    bool (*setCursor)(int x, int y) = nullptr;
    // The ShowCursor display counter after a change (hidden below 0).
    void (*cursorCounter)(int count) = nullptr;

    // The primary monitor's size, and every monitor, primary first.
    void (*screenSize)(int* width, int* height) = nullptr;
    void (*monitors)(std::vector<PlatformMonitor>* list) = nullptr;

    // A modal message box (text and caption in code page 932); messages of
    // the thread are dispatched meanwhile through platformNextMessage.
    int (*messageBox)(const char* text, const char* caption, UINT type) = nullptr;

    // Other programs' windows: a top-level window of the class, the window
    // that has the keyboard, a window's rectangle, the root window.
    HWND (*findTopLevel)(const char* className) = nullptr;
    HWND (*foreground)() = nullptr;
    bool (*foreignRect)(HWND window, RECT* rect) = nullptr;
    HWND (*rootWindow)() = nullptr;

    // How long work on other threads takes on this backend's clock (the
    // headless backend's virtual time), in looks: a thread is seen running
    // for that many looks at whether it has ended (WaitForSingleObject with
    // a time-out), and the next look waits for its end. Negative, or a null
    // function: threads take real time.
    int (*threadLooks)() = nullptr;

    // One line for each call with lasting effects ("SetTimer 5",
    // "DestroyWindow", "LoadLibraryA PASSWORD.CPL"); null when nobody
    // records them.
    void (*note)(const std::string& line) = nullptr;

    // Pictures a second the primary monitor shows (its refresh rate in
    // hertz); 0, or a null function, when the display does not tell.
    int (*refreshRate)() = nullptr;

    // Presentations held for their time (platform/pacing.h): how many
    // refreshes' presentations the display can hold, the current one's
    // included; 1, or a null function, when it shows each as it comes.
    int (*presentationsAhead)() = nullptr;
    // What the window is sent from now on is for this time of the backend's
    // clock: the display shows it then, and nothing sent after it earlier.
    // Only backends whose presentationsAhead is above 1 have it.
    void (*presentAt)(PlatformWindow* window, uint64_t clockMs) = nullptr;
};

extern const PlatformBackend x11Backend;
extern const PlatformBackend waylandBackend;
extern const PlatformBackend noDisplayBackend;
extern const PlatformBackend headlessBackend;  // in the test programs only
