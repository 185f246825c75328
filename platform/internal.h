// Shared state of the platform layer: the core's records of windows,
// timers, classes and the queue, used by the core and the backends. Not for
// use outside platform/ (tests use windows.h, headless.h and text.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/windows.h"

struct PlatformWindow {
    HWND handle;  // the address of this record
    std::string className;
    std::string title;
    WNDPROC proc;
    HBRUSH background;
    DWORD style;
    DWORD exStyle;
    // What the styles ask of the native window, read from them by the core
    // when the window is made.
    bool child;     // WS_CHILD: inside its parent
    bool visible;   // WS_VISIBLE: shown from the start
    bool placedByUs;  // WS_POPUP: placed by the program, not a window manager
    // WS_EX_TOPMOST on a top-level window: kept above every other window and,
    // shown at once on a backend that canGrab, holding keyboard and pointer.
    bool topmost;
    bool holdsInput;
    int x, y, width, height;
    HWND parent;  // parent of a child window, owner of a popup (as given)
    bool alive;
    // The part of the client area to paint again (empty: none), and
    // whether BeginPaint erases it first.
    RECT updateArea;
    bool needsErase;
    bool inputGrabbed;  // a full-screen window that holds keyboard and pointer
    bool nativeGone;    // the native window was destroyed by someone else
    // Stands for a window of another program (platform/foreign.h): parent
    // holds that window's handle, and the native window is never destroyed.
    bool attached;
    void* native;  // the backend's own record of the window
};

struct DeviceContext {
    PlatformWindow* window;  // null for the screen
    int stretchMode;
    bool presented;  // a part of a frame went to the window through it
};

struct PlatformTimer {
    HWND window;
    UINT_PTR id;
    UINT interval;
    uint64_t due;  // clock value in milliseconds
    bool givenZero;  // a window's timer set with identifier 0
    bool pacedByDisplay;  // comes when the display is ready (SetTimerPacedByDisplay)
};

struct RegisteredClass {
    std::string name;
    WNDCLASSA fields;
};

struct PlatformState {
    const PlatformBackend* backend;  // null until the first call that needs one
    std::vector<PlatformWindow*> windows;  // every window ever made; dead ones kept
    std::deque<MSG> queue;
    std::vector<PlatformTimer> timers;
    std::vector<RegisteredClass> classes;
    bool quitPosted;
    int quitCode;
    int cursorCount;  // ShowCursor display counter; hidden below 0
    // The monitors as last listed by EnumDisplayMonitors; a monitor handle
    // is its index plus one.
    std::vector<PlatformMonitor> monitors;
    // Timers expire only at multiples of this many milliseconds of the
    // clock (0: at any millisecond), as where the system's clock interrupt
    // comes every 15.6 ms.
    uint32_t timerGranularity;
};

extern PlatformState& platform;

// The backend in use, chosen on first need by chooseBackend from the
// environment variables MAZESAVER_BACKEND, WAYLAND_DISPLAY and WAYLAND_SOCKET.
// Tests choose theirs with platformUse.
const PlatformBackend& platformBackend();
// The backend for these settings: MAZESAVER_BACKEND (forced) "wayland" or
// "x11" (that one, or no display when it cannot connect);
// otherwise Wayland when WAYLAND_DISPLAY or WAYLAND_SOCKET is set and the
// compositor answers, else X11 when a display can be opened, else no display.
const PlatformBackend& chooseBackend(const char* forced, const char* waylandDisplay,
                                     const char* waylandSocket);
// Selects a backend and forgets every window, class, timer and message.
void platformUse(const PlatformBackend& backend);
// Records a call with lasting effects through the backend (see note).
void platformNote(const std::string& line);
PlatformWindow* findLiveWindow(HWND window);
void platformResetState();
// The display is ready for the window's next picture: its timers paced by
// the display come now rather than at their time.
void platformDisplayReady(PlatformWindow* window);
// Finds or creates the window that the system would treat as input target
// (the last created visible top-level window), or null.
PlatformWindow* inputTargetWindow();
// Posts a message at the end of the thread's queue.
void queueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Adds an area of the client (null: all of it) to what the window must
// paint again; erase: its background is erased first.
void platformInvalidate(PlatformWindow* window, const RECT* area, bool erase);
// Destroys a window whose native window has gone (preview parent destroyed).
void platformWindowGone(PlatformWindow* window);
uint64_t platformClock();
// Milliseconds of the system's monotonic clock.
uint64_t platformMonotonicClock();
// Takes the next message without waiting: posted messages, the quit
// message, painting, then a due timer. False when there is none.
bool platformTakeMessage(MSG* message);
// The one wait of every message loop (GetMessageA, a message box): the next
// message, waiting for it as long as needed. 1 with a message; 0 as soon as
// done(context) is true (checked whenever something has happened); -1 when
// nothing can ever come.
int platformNextMessage(MSG* message, bool (*done)(void*), void* context);
// True when a window has an area to paint again.
bool platformPaintPending();
// The earliest timer's due time, or false when no timer is set.
bool platformNextTimer(uint64_t* due);
bool planDibCopy(const PlatformWindow* window, int xDest, int yDest, int width, int height,
                 int xSrc, int ySrc, UINT startScan, UINT scanLines, const uint8_t* bits,
                 const BITMAPINFOHEADER& header, DibCopy* copy);


// Stop signals (platform/signals.h): the read end of the pipe the handler
// writes to (-1 before platformCatchStopSignals), the number of live windows
// (none: a signal ends the process at once), whether a request is waiting
// (true once per request), and a fresh start for tests.
int platformStopFd();
void platformSetLiveWindows(int count);
bool platformTakeStopRequest();
void platformResetStop();

// The connection to the display is gone; called from wherever that was
// noticed, which may be deep inside a tick. Ends the program as a stop signal
// does, through the teardown of every window (WM_DESTROY: a window's user
// stops and waits for the threads that work for it, so nothing they use is
// destroyed under them), with the backend of no display so that no call goes
// to the dead connection; then exits with code 0. Never returns.
[[noreturn]] void platformEndWithoutDisplay();

// An attached window's foreign window has a new size: the record follows
// and WM_SIZE is queued (nothing when the size is the same).
void platformForeignResized(PlatformWindow* window, int width, int height);

#include "platform/text.h"
