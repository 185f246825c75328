// Shared state of the platform layer and the calls between its core and the
// two backends. Not for use outside platform/ (tests use headless.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/windows.h"

enum PlatformBackend { backendUnset = 0, backendNone, backendHeadless, backendX11 };

struct PlatformWindow {
    HWND handle;  // the address of this record
    std::string className;
    std::string title;
    WNDPROC proc;
    HBRUSH background;
    DWORD style;
    DWORD exStyle;
    int x, y, width, height;
    HWND parent;  // parent of a child window, owner of a popup (as given)
    bool alive;
    bool needsErase;
    bool inputGrabbed;
    // What the window shows now, top-down, 3 bytes per pixel red, green,
    // blue (kept by the headless backend only).
    std::vector<uint8_t> shown;
    // X11 backend.
    unsigned long xWindow;
    unsigned long xParent;  // native parent of a child window
    bool xGone;             // the server destroyed the X window already
    void* xImage;           // image used for presentation, owned by x11.cpp
    // Stands for a window of another program (platform/foreign.h): parent
    // holds that window's handle, and the native window is never destroyed.
    bool attached;
};

struct DeviceContext {
    PlatformWindow* window;  // null for the screen
    int stretchMode;
};

struct PlatformTimer {
    HWND window;
    UINT_PTR id;
    UINT interval;
    uint64_t due;  // clock value in milliseconds
};

struct RegisteredClass {
    std::string name;
    WNDCLASSA fields;
};

// One monitor of the display, in screen coordinates.
struct PlatformMonitor {
    RECT rect;
    bool primary;
};

struct PlatformState {
    PlatformBackend backend;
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
};

extern PlatformState platform;

PlatformBackend platformBackend();
PlatformWindow* findLiveWindow(HWND window);
void platformResetState();
// Finds or creates the window that the system would treat as input target
// (the last created visible top-level window), or null.
PlatformWindow* inputTargetWindow();
// Posts a message at the end of the thread's queue.
void queueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Destroys a window whose native window has gone (preview parent destroyed).
void platformWindowGone(PlatformWindow* window);
uint64_t platformClock();
// Takes the next message without waiting: posted messages, the quit
// message, painting, then a due timer. False when there is none.
bool platformTakeMessage(MSG* message);

// A SetDIBitsToDevice request resolved against the window: the visible
// destination rectangle, and the stored blue-green-red bytes of its top-left
// pixel with the distance from one destination row's source to the next.
struct DibCopy {
    int destX, destY, width, height;
    const uint8_t* first;
    ptrdiff_t rowStep;
};
bool planDibCopy(const PlatformWindow* window, int xDest, int yDest, int width, int height,
                 int xSrc, int ySrc, UINT startScan, UINT scanLines, const uint8_t* bits,
                 const BITMAPINFOHEADER& header, DibCopy* copy);

// Faults a test asks for: MAZESAVER_FAULTS holds names separated by commas
// or blanks; "timer" makes SetTimer fail.
bool platformFault(const char* name);

// Stop signals (platform/signals.h): the read end of the pipe the handler
// writes to (-1 before platformCatchStopSignals), the number of live windows
// (none: a signal ends the process at once), whether a request is waiting
// (true once per request), and a fresh start for tests.
int platformStopFd();
void platformSetLiveWindows(int count);
bool platformTakeStopRequest();
void platformResetStop();

// An attached window's foreign window has a new size: the record follows
// and WM_SIZE is queued (nothing when the size is the same).
void platformForeignResized(PlatformWindow* window, int width, int height);

// Text conversion: CP932 bytes to UTF-8; invalid bytes become U+FFFD.
std::string cp932ToUtf8(const char* text);

// Headless backend.
uint64_t headlessClock();
void headlessAdvanceTo(uint64_t time);
bool headlessIdle();  // true when the idle hook did something
void headlessPresent(PlatformWindow* window, const DibCopy& copy);
void headlessFill(PlatformWindow* window, const RECT& rect, int red, int green, int blue);
int headlessMessageBox(const char* text, const char* caption, UINT type);
void headlessScreenSize(int* width, int* height);
bool headlessForeignRect(HWND window, RECT* rect);
std::vector<PlatformMonitor> headlessMonitors();
HWND headlessFindForeign(const char* className);
HWND headlessForeground();
void headlessGetCursor(POINT* point);
void headlessSetCursor(int x, int y);
void headlessCursorShown(int count);
void headlessCursorRead(const POINT& point);

// X11 backend.
bool x11Open();
bool x11CreateWindow(PlatformWindow* window);
void x11DestroyWindow(PlatformWindow* window);
bool x11ForeignRect(HWND window, RECT* rect);
// A mapped top-level window of the class, of any client; when there is none
// the class is claimed for this process in the same step, so that of
// several processes looking at once only one finds nothing.
HWND x11FindTopLevel(const char* className);
// Gives up the claim once this process has no top-level window left.
void x11SettleClaim();
HWND x11Foreground();
bool x11GetCursor(POINT* point);
bool x11SetCursor(int x, int y);
void x11SetCursorVisible(bool visible);
void x11ScreenSize(int* width, int* height);
// The display's monitors, primary first, in screen coordinates (the
// primary's top-left corner at 0, 0).
std::vector<PlatformMonitor> x11Monitors();
void x11Present(PlatformWindow* window, const DibCopy& copy);
void x11Fill(PlatformWindow* window, const RECT& rect, int red, int green, int blue);
// Reads X events into the queue, waiting up to timeoutMs (negative: no
// limit) when there are none.
void x11WaitEvents(int timeoutMs);
// Attached windows (platform/foreign.h): false when the id names no window
// that can be drawn into.
bool x11AttachWindow(PlatformWindow* window, HWND foreign);
HWND x11RootHandle();
int x11MessageBox(const std::string& text, const std::string& caption, UINT type);
