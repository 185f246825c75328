// The headless backend: the windowing calls with no display, for tests (the
// library platform_headless, linked only into test programs). A test
// selects it with headlessStart(), injects input and messages, drives
// timers with a virtual clock, and reads what each window shows and every
// message box and cursor call.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows.h"

// Selects the headless backend and forgets every window, class, timer,
// queued message and record; the virtual clock restarts at 0, the screen is
// 800 x 600 at 60 Hz, the cursor at 0, 0 and shown, no foreground window.
void headlessStart();

uint64_t headlessTime();
// How long work on other threads takes in virtual time, counted in looks at
// whether a thread has ended (WaitForSingleObject with a time-out): it is
// seen running for that many looks, and the next look waits for its end, so
// runs stay the same from one run to the next. 0 (the start): no time at
// all. Negative: real time, as on a display, so a look may find a thread
// still running however often it is made.
void headlessSetThreadLooks(int looks);
void headlessSetScreenSize(int width, int height);
void headlessSetForegroundWindow(HWND window);

// The display's monitors in screen coordinates, as EnumDisplayMonitors
// lists them (primary first, whatever the order here). The primary's
// top-left corner is 0, 0 as on Windows, and HORZRES and VERTRES give its
// size. An empty list (the start) means one monitor of the screen size.
struct HeadlessMonitor {
    RECT rect;
    bool primary;
};
void headlessSetMonitors(const std::vector<HeadlessMonitor>& monitors);

// Windows of other programs: a handle with its window rectangle and class
// (null: no class that FindWindowA could find).
void headlessAddForeignWindow(HWND handle, RECT windowRect, const char* className);
// The foreign window goes away; this process's child windows in it are
// destroyed with it.
void headlessRemoveForeignWindow(HWND handle);
// The foreign window gets a new size; windows attached to it
// (platform/foreign.h) get WM_SIZE.
void headlessResizeForeignWindow(HWND handle, int width, int height);

// Input: queued to the last created visible window, as the display would.
void headlessInput(UINT message, WPARAM wParam, LPARAM lParam);
// Input queued to the given window, as on a display where it lies under the
// pointer or has the focus.
void headlessInputTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Moves the cursor to screen x, y and queues WM_MOUSEMOVE with the position
// in the target window's client coordinates (16 bits each). The target is
// the newest visible top-level window under the point, or else the input
// target above.
void headlessMouseMove(int x, int y);
// Moves the cursor without any message and without a record.
void headlessPlaceCursor(int x, int y);
// While set, GetCursorPos fails, as on a Wayland display before the pointer
// has been over one of the program's surfaces.
void headlessCursorUnknown(bool unknown);
POINT headlessCursor();
// The window's area was uncovered: it gets WM_PAINT for all of it, and
// BeginPaint sends WM_ERASEBKGND.
void headlessExpose(HWND window);
// Part of the window (client coordinates) was covered by another window
// that went away: that part shows black, and the window gets WM_PAINT for
// it, with WM_ERASEBKGND from BeginPaint.
void headlessExposeArea(HWND window, RECT area);
// The display's refresh rate in hertz (GetDeviceCaps VREFRESH); 0: the
// display does not tell. 60 at the start.
void headlessSetRefreshRate(int hertz);
// How many refreshes' presentations the display holds until their time
// (platform/pacing.h); 1 at the start: each is shown as it comes. Held
// drawing, and whatever is drawn after it, shows when the virtual clock
// reaches its time; a presentation counts (headlessPresentCount) then.
void headlessSetPresentationsAhead(int presentations);
// Timers expire only at multiples of this many milliseconds of the virtual
// clock, as on Windows, whose clock interrupt comes every 15.6 ms unless a
// program asks for more: a 17 ms timer then comes every 31 ms. 0 (the
// start): at the millisecond they are due.
void headlessSetTimerGranularity(uint32_t milliseconds);

// Dispatches the queued messages and paints (no timers), up to the quit
// message.
// Returns how many were dispatched.
int headlessPump();
// Advances the virtual clock by milliseconds, dispatching queued messages
// and every timer expiry in time order; stops early at the quit message.
int headlessRunFor(uint32_t milliseconds);
// True once the quit message has been taken by headlessPump/RunFor.
bool headlessQuitSeen(int* exitCode);

// Called by GetMessageA whenever its queue is empty, before the virtual
// clock moves on to the next timer; lets a test feed a message loop.
void headlessSetIdleHook(void (*hook)(void* context), void* context);

// Every message box shown, in order; each returns IDOK at once, after the
// hook (if any) has run: the hook stands for the time the box is open.
struct HeadlessMessageBox {
    std::string text;     // bytes as given (code page 932)
    std::string caption;  // bytes as given
    UINT style;
};
const std::vector<HeadlessMessageBox>& headlessMessageBoxes();
void headlessSetMessageBoxHook(void (*hook)(void* context), void* context);

// Every cursor call, in order.
enum HeadlessCursorKind { cursorGet, cursorSet, cursorShow };
struct HeadlessCursorCall {
    HeadlessCursorKind kind;
    int x, y;     // position read or set
    int count;    // ShowCursor: the display counter afterwards
};
const std::vector<HeadlessCursorCall>& headlessCursorCalls();
bool headlessCursorVisible();

// What a window shows now: top-down rows, 3 bytes red, green, blue per
// pixel; null for a window that does not exist (any more).
const std::vector<uint8_t>* headlessShown(HWND window);
// 1 and the colour when x, y lies in the window, otherwise 0.
int headlessShownPixel(HWND window, int x, int y, int* red, int* green, int* blue);
// How many presentations reached the window: the SetDIBitsToDevice calls
// made through one device context (GetDC or BeginPaint up to its release)
// count as one.
int headlessPresentCount(HWND window);
// Everything presented to the window: presentations as above, the
// SetDIBitsToDevice calls (parts) that made them and the pixels they copied.
struct HeadlessPresents {
    int presentations = 0;
    int64_t parts = 0;
    int64_t pixels = 0;
};
HeadlessPresents headlessPresents(HWND window);

// Timers now set, as window and identifier pairs with their interval.
struct HeadlessTimer {
    HWND window;
    UINT_PTR id;
    UINT interval;
};
std::vector<HeadlessTimer> headlessTimers();

// A log of calls with lasting effects, one line each, e.g. "SetTimer 5",
// "KillTimer", "ShowCursor 0", "PostQuitMessage 0", "WM_DESTROY",
// "DestroyWindow", "LoadLibraryA PASSWORD.CPL", "FreeLibrary",
// "RegCreateKeyExA", "RegQueryValueExA", "RegCloseKey", "MessageBoxA".
const std::vector<std::string>& headlessLog();
void headlessNote(const std::string& line);
