// The backend-independent part of the windowing layer: window classes and
// windows, the thread's message queue, timers, device contexts, painting
// requests, the cursor counter and message boxes. Native work goes through
// the backend's table (platform/backend.h).
#include <strings.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/internal.h"
#include "platform/pacing.h"

// Never destroyed: windows may still be looked up while the process ends
// (a stop signal, the X server going away), after static destructors ran.
PlatformState& platform = *new PlatformState();

namespace {

// Every device context handed out by GetDC and not yet released. A handle is only compared against
// this list, never dereferenced, before it is accepted, so a released or unknown HDC is refused.
std::vector<DeviceContext*> liveContexts;

// One stock object's colour; hollow marks the entry that paints nothing, which FillRect treats as
// success without filling.
struct StockObject {
    int red, green, blue;
    bool hollow;
};
// Indexed by the GetStockObject number 0 to 5. The handle is the entry's address, which is how
// isStockBrush recognises a stock brush.
StockObject stockObjects[6] = {{255, 255, 255, false}, {192, 192, 192, false},
                               {128, 128, 128, false}, {64, 64, 64, false},
                               {0, 0, 0, false},       {0, 0, 0, true}};
// Its address is the only handle LoadIconA and LoadCursorA give out; its value is never read.
int systemCursorToken;

// Only a brush whose address lies inside stockObjects counts; any other brush makes FillRect
// return 0.
bool isStockBrush(HBRUSH brush) {
    const StockObject* object = reinterpret_cast<const StockObject*>(brush);
    return object >= stockObjects && object < stockObjects + 6;
}

// Returns the context only while dc is still in liveContexts; a released or foreign handle yields
// null.
DeviceContext* liveContext(HDC dc) {
    DeviceContext* context = reinterpret_cast<DeviceContext*>(dc);
    for (DeviceContext* live : liveContexts)
        if (live == context) return context;
    return nullptr;
}

// Names compare without regard to case, so "Maze" and "MAZE" are one class; a null name finds
// nothing.
const RegisteredClass* findClass(const char* name) {
    if (!name) return nullptr;
    for (const RegisteredClass& entry : platform.classes)
        if (strcasecmp(entry.name.c_str(), name) == 0) return &entry;
    return nullptr;
}

// Destroyed windows stay in platform.windows with alive false, so the live count sums the flag
// instead of taking the vector's size.
int countLiveWindows() {
    int count = 0;
    for (PlatformWindow* window : platform.windows) count += window->alive;
    return count;
}

// A stop signal: every window goes, as if destroyed by the program, and the
// loop ends with exit code 0 (platform/signals.h).
void stopOnSignal() {
    // Indexed rather than range-based: DestroyWindow runs window procedures, which may create
    // windows and grow the vector.
    for (size_t i = 0; i < platform.windows.size(); ++i)
        if (platform.windows[i]->alive) DestroyWindow(platform.windows[i]->handle);
    // If the program already posted a quit, its exit code is kept.
    if (!platform.quitPosted) PostQuitMessage(0);
}

}  // namespace

// Runs when the display connection is lost: each live window is marked as having lost its native
// side and destroyed, then the process exits with code 0 and does not return.
void platformEndWithoutDisplay() {
    // Nothing more may reach the dead connection: the teardown's native calls
    // go to the backend of no display, which makes none.
    platform.backend = &noDisplayBackend;
    // Queued messages are dropped, since no loop runs again to dispatch them.
    platform.queue.clear();
    for (size_t i = 0; i < platform.windows.size(); ++i) {
        PlatformWindow* window = platform.windows[i];
        if (!window->alive) continue;
        window->nativeGone = true;
        DestroyWindow(window->handle);
    }
    exit(0);
}

namespace {

// A window with an area to paint again, or null.
PlatformWindow* windowToPaint() {
    // Windows are scanned in creation order, so the earliest-created live window with a non-empty
    // update area is painted first; an area is empty when left >= right or top >= bottom.
    for (PlatformWindow* window : platform.windows)
        if (window->alive && window->updateArea.left < window->updateArea.right &&
            window->updateArea.top < window->updateArea.bottom)
            return window;
    return nullptr;
}

// When a timer due at the given clock value expires: at the next multiple of
// the granularity, if there is one.
uint64_t timerDue(uint64_t at) {
    // Rounds up, so a timer never fires early: step 16 turns 100 into (100 + 15) / 16 * 16 = 112,
    // leaves 112 as it is, and a granularity of 0 means no rounding.
    const uint64_t step = platform.timerGranularity;
    return step ? (at + step - 1) / step * step : at;
}

// The timer due first, or null.
PlatformTimer* earliestTimer() {
    PlatformTimer* first = nullptr;
    // Only a strictly earlier due time replaces the choice, so of timers due at once the earliest
    // set wins.
    for (PlatformTimer& timer : platform.timers)
        if (!first || timer.due < first->due) first = &timer;
    return first;
}

// Takes one ready message, in this priority: a pending stop request is acted on, then posted
// messages, the quit message, painting, and a due timer. Returns false without waiting when none
// is ready.
bool takeMessage(MSG* message) {
    for (;;) {
        if (platformTakeStopRequest()) {
            // What is still queued was meant for windows that are gone.
            platform.queue.clear();
            // Destroying the windows and posting the quit lets the checks below hand out WM_QUIT.
            stopOnSignal();
        }
        if (!platform.queue.empty()) {
            *message = platform.queue.front();
            platform.queue.pop_front();
            return true;
        }
        if (platform.quitPosted) {
            // The flag is cleared as WM_QUIT goes out, so one WM_QUIT follows however many
            // PostQuitMessage calls came before; the exit code travels in wParam.
            platform.quitPosted = false;
            *message = MSG();
            message->message = WM_QUIT;
            message->wParam = static_cast<WPARAM>(platform.quitCode);
            return true;
        }
        // As on Windows, painting waits for the posted messages and comes
        // before the timers.
        if (PlatformWindow* window = windowToPaint()) {
            *message = MSG();
            // WM_PAINT is made here, never queued: it keeps coming for this window until
            // BeginPaint empties the update area.
            message->hwnd = window->handle;
            message->message = WM_PAINT;
            return true;
        }
        uint64_t now = platformClock();
        PlatformTimer* timer = earliestTimer();
        // Only the earliest timer is tested; other timers that are due come out on later calls.
        if (timer && timer->due <= now) {
            *message = MSG();
            message->hwnd = timer->window;
            message->message = WM_TIMER;
            message->wParam = timer->id;
            // The time carries only the low 32 bits of the clock.
            message->time = static_cast<DWORD>(now);
            // Like the system's timers: one message per expiry that is
            // noticed, no catching up on missed intervals.
            timer->due = timerDue(now + timer->interval);
            return true;
        }
        return false;
    }
}

}  // namespace

bool platformTakeMessage(MSG* message) { return takeMessage(message); }

bool platformPaintPending() { return windowToPaint() != nullptr; }

// Reports the earliest due time so a caller can bound its wait; due is left untouched when there
// is no timer.
bool platformNextTimer(uint64_t* due) {
    PlatformTimer* timer = earliestTimer();
    if (timer) *due = timer->due;
    return timer != nullptr;
}

// Returns 1 with a message, 0 as soon as done reports true (the message untouched), and -1 when
// the backend's wait fails. Events are read again after every wait.
int platformNextMessage(MSG* message, bool (*done)(void*), void* context) {
    const PlatformBackend& backend = platformBackend();
    for (;;) {
        // What has arrived comes before a timer that is due, so that input
        // is seen even when every tick takes longer than the interval.
        backend.readEvents();
        if (done && done(context)) return 0;
        if (takeMessage(message)) return 1;
        int wait = -1;
        uint64_t due;
        if (platformNextTimer(&due)) {
            uint64_t now = platformClock();
            // No timer leaves wait at -1; a due time already past gives 0; due 1500 at now 200
            // gives 1300, capped to 1000, so a timer is re-checked at least that often.
            wait = due > now ? int(std::min<uint64_t>(due - now, 1000)) : 0;
        }
        if (!backend.wait(wait)) return -1;
    }
}

uint64_t platformClock() { return platformBackend().clock(); }

bool windowsKeepTheirContents() { return platformBackend().keepsWindowContents; }

const PlatformBackend& chooseBackend(const char* forced, const char* waylandDisplay,
                                     const char* waylandSocket) {
    // An empty variable counts as unset.
    auto set = [](const char* value) { return value && *value; };
    // An unknown forced name is ignored and the automatic choice below runs; a known one whose
    // backend fails to open gives no display, without trying the other backend.
    if (set(forced)) {
        if (strcmp(forced, "wayland") == 0)
            return waylandBackend.open() ? waylandBackend : noDisplayBackend;
        if (strcmp(forced, "x11") == 0)
            return x11Backend.open() ? x11Backend : noDisplayBackend;
    }
    // A Wayland session is asked first; its X server (Xwayland), if any,
    // serves when the compositor cannot be reached.
    if ((set(waylandDisplay) || set(waylandSocket)) && waylandBackend.open())
        return waylandBackend;
    if (x11Backend.open()) return x11Backend;
    return noDisplayBackend;
}

// Chosen from the environment on first use and kept until platformUse or platformEndWithoutDisplay
// replaces it.
const PlatformBackend& platformBackend() {
    if (!platform.backend) {
        platform.backend = &chooseBackend(getenv("MAZESAVER_BACKEND"), getenv("WAYLAND_DISPLAY"),
                                          getenv("WAYLAND_SOCKET"));
    }
    return *platform.backend;
}

void platformUse(const PlatformBackend& backend) {
    // Resetting first lets the old backend release its own windows before the new one is set.
    platformResetState();
    platform.backend = &backend;
}

void platformNote(const std::string& line) {
    // Does not choose a backend: notes are dropped when none is chosen yet or it has no note hook.
    if (platform.backend && platform.backend->note) platform.backend->note(line);
}

// Returns all shared state to empty; window records and contexts are deleted, so their handles no
// longer match any record.
void platformResetState() {
    platformResetStop();
    platformSetLiveWindows(0);
    // The backend that made them lets go of its own records first.
    for (PlatformWindow* window : platform.windows) {
        // Only windows that still have a native side are handed to the backend, and only if a
        // backend exists.
        if (window->native && platform.backend) platform.backend->destroyWindow(window);
        delete window;
    }
    for (DeviceContext* context : liveContexts) delete context;
    liveContexts.clear();
    platform.windows.clear();
    platform.queue.clear();
    platform.timers.clear();
    platform.classes.clear();
    platform.quitPosted = false;
    platform.quitCode = 0;
    platform.cursorCount = 0;
    platform.monitors.clear();
    platform.timerGranularity = 0;
}

// A destroyed window's record keeps its handle, so the search stops at it and yields null rather
// than looking further.
PlatformWindow* findLiveWindow(HWND window) {
    if (!window) return nullptr;
    for (PlatformWindow* candidate : platform.windows)
        if (candidate->handle == window) return candidate->alive ? candidate : nullptr;
    return nullptr;
}

PlatformWindow* inputTargetWindow() {
    // Searched from the newest window back, so the most recently created visible live window gets
    // input.
    for (size_t i = platform.windows.size(); i-- > 0;) {
        PlatformWindow* window = platform.windows[i];
        if (window->alive && window->visible) return window;
    }
    return nullptr;
}

void queueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG entry = MSG();
    entry.hwnd = window;
    entry.message = message;
    entry.wParam = wParam;
    entry.lParam = lParam;
    // The time is taken when the message is queued, not when it is taken.
    entry.time = static_cast<DWORD>(platformClock());
    platform.queue.push_back(entry);
}

void platformWindowGone(PlatformWindow* window) {
    // The native window has already vanished; the mark is set before the ordinary destruction, and
    // DestroyWindow passes it on to child windows.
    window->nativeGone = true;
    DestroyWindow(window->handle);
}

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    // A class needs a name and a procedure; registering a name again, in any case, fails with 0.
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    if (findClass(windowClass->lpszClassName)) return 0;
    RegisteredClass entry;
    entry.name = windowClass->lpszClassName;
    entry.fields = *windowClass;
    entry.fields.lpszClassName = nullptr;  // the copy in name is the one kept
    entry.fields.lpszMenuName = nullptr;
    platform.classes.push_back(entry);
    // The first class gets 0xC001, the second 0xC002; windows are created by name, never by this
    // number.
    return static_cast<ATOM>(0xC000 + platform.classes.size());
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU, HINSTANCE, LPVOID) {
    const RegisteredClass* windowClass = findClass(className);
    if (!windowClass) return nullptr;
    const PlatformBackend& backend = platformBackend();
    // A child window needs a parent that is either one of ours and live, or a foreign window the
    // backend can measure.
    if (style & WS_CHILD) {
        if (!parent) return nullptr;
        RECT parentRect;
        if (!findLiveWindow(parent) && !GetWindowRect(parent, &parentRect)) return nullptr;
    }
    PlatformWindow* window = new PlatformWindow();
    // The handle is the record's own address.
    window->handle = reinterpret_cast<HWND>(window);
    window->className = windowClass->name;
    window->title = windowName ? windowName : "";
    window->proc = windowClass->fields.lpfnWndProc;
    window->background = windowClass->fields.hbrBackground;
    window->style = style;
    window->exStyle = exStyle;
    window->child = (style & WS_CHILD) != 0;
    window->visible = (style & WS_VISIBLE) != 0;
    window->placedByUs = (style & WS_POPUP) != 0;
    window->topmost = (exStyle & WS_EX_TOPMOST) && !window->child;
    // Only a visible topmost top-level window holds input, and only where the backend can grab.
    window->holdsInput = window->topmost && window->visible && backend.canGrab;
    window->x = x;
    window->y = y;
    window->width = std::max(width, 0);
    window->height = std::max(height, 0);
    window->parent = parent;
    window->alive = true;
    // A failed native creation leaves no record behind and sends the procedure no message.
    if (!backend.createWindow(window)) {
        delete window;
        return nullptr;
    }
    // The window is listed and counted before WM_CREATE, so the procedure can already find it.
    platform.windows.push_back(window);
    platformSetLiveWindows(countLiveWindows());
    // As on Windows, -1 from WM_CREATE destroys the window (WM_DESTROY is still sent) and creation
    // yields null.
    if (window->proc(window->handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(window->handle);
        return nullptr;
    }
    // The procedure may have destroyed the window itself while handling WM_CREATE.
    if (!window->alive) return nullptr;
    return window->handle;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM) {
    // A message for a dead or unknown window gets 0 and no default action.
    PlatformWindow* record = findLiveWindow(window);
    if (!record) return 0;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // Going through BeginPaint and EndPaint empties the update area, which stops further
        // WM_PAINT for this window.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        // Without a class background nothing is erased; the 0 makes BeginPaint report fErase as
        // TRUE.
        if (!record->background) return 0;
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, record->background);
        return 1;
    }
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked off before comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

BOOL DestroyWindow(HWND window) {
    PlatformWindow* record = findLiveWindow(window);
    if (!record) return FALSE;
    // WM_DESTROY reaches the procedure while the window still counts as alive, so it can still use
    // its own handle.
    platformNote("DestroyWindow");
    record->proc(window, WM_DESTROY, 0, 0);
    // Child windows go with their parent.
    for (size_t i = 0; i < platform.windows.size(); ++i) {
        PlatformWindow* child = platform.windows[i];
        if (child->alive && (child->style & WS_CHILD) && child->parent == window) {
            // A child of a window whose native side is gone is marked the same way.
            child->nativeGone = child->nativeGone || record->nativeGone;
            DestroyWindow(child->handle);
        }
    }
    if (!record->alive) return TRUE;  // destroyed again from inside WM_DESTROY
    record->alive = false;
    platformSetLiveWindows(countLiveWindows());
    // The window's timers go with it, so none fires for a dead handle.
    platform.timers.erase(std::remove_if(platform.timers.begin(), platform.timers.end(),
                                         [window](const PlatformTimer& timer) {
                                             return timer.window == window;
                                         }),
                          platform.timers.end());
    // The record is not deleted; it stays in platform.windows marked dead until
    // platformResetState.
    platformBackend().destroyWindow(record);
    return TRUE;
}

BOOL IsWindow(HWND window) { return findLiveWindow(window) ? TRUE : FALSE; }

BOOL GetMessageA(LPMSG message, HWND, UINT, UINT) {
    if (!message) return -1;
    // The window and range filters are ignored: a message for any window is returned.
    if (platformNextMessage(message, nullptr, nullptr) < 0) {
        // No timer, no window, no input: the loop would wait for ever.
        if (platformBackend().virtualClock)
            fputs("mazesaver: message loop has nothing to wait for\n", stderr);
        *message = MSG();
        message->message = WM_QUIT;
        return FALSE;
    }
    // As in Win32, FALSE only for WM_QUIT; a failed wait also ends up here as WM_QUIT.
    return message->message == WM_QUIT ? FALSE : TRUE;
}

// No key translation takes place; only a null message gives FALSE.
BOOL TranslateMessage(const MSG* message) { return message ? TRUE : FALSE; }

LRESULT DispatchMessageA(const MSG* message) {
    if (!message) return 0;
    // A WM_TIMER carrying a function in lParam calls it instead of a window procedure. SetTimer
    // keeps no callbacks, so the timer messages made by takeMessage carry lParam 0.
    if (message->message == WM_TIMER && message->lParam) {
        TIMERPROC callback = reinterpret_cast<TIMERPROC>(message->lParam);
        callback(message->hwnd, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    PlatformWindow* record = findLiveWindow(message->hwnd);
    if (!record) return 0;
    return record->proc(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window posts a thread message; it is queued, but DispatchMessageA finds no record for
    // it and drops it.
    if (window && !findLiveWindow(window)) return FALSE;
    queueMessage(window, message, wParam, lParam);
    return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PlatformWindow* record = findLiveWindow(window);
    if (!record) return 0;
    // Runs the procedure at once, past the queue, and returns its result.
    return record->proc(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    platformNote("PostQuitMessage " + std::to_string(exitCode));
    // Posting again before the loop takes the quit replaces the exit code.
    platform.quitPosted = true;
    platform.quitCode = exitCode;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    for (PlatformWindow* window : platform.windows) {
        // Only our live top-level windows are searched; the class name matches in any case, the
        // title exactly, and a null criterion matches any window.
        if (!window->alive || (window->style & WS_CHILD)) continue;
        if (className && strcasecmp(window->className.c_str(), className) != 0) continue;
        if (windowName && window->title != windowName) continue;
        return window->handle;
    }
    // Foreign windows are searched by class only, so a search by title, or one without a class,
    // that found none of ours ends with null.
    if (!className || windowName) return nullptr;
    return platformBackend().findTopLevel(className);
}

HWND GetForegroundWindow() { return platformBackend().foreground(); }

BOOL GetWindowRect(HWND window, LPRECT rect) {
    if (!rect) return FALSE;
    // Our windows report their stored position and size; other handles are measured by the
    // backend.
    if (PlatformWindow* record = findLiveWindow(window)) {
        rect->left = record->x;
        rect->top = record->y;
        rect->right = record->x + record->width;
        rect->bottom = record->y + record->height;
        return TRUE;
    }
    if (!window) return FALSE;
    return platformBackend().foreignRect(window, rect) ? TRUE : FALSE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
    RECT outer;
    if (!rect || !GetWindowRect(window, &outer)) return FALSE;
    // The client area is the whole window, placed at the origin.
    rect->left = 0;
    rect->top = 0;
    rect->right = outer.right - outer.left;
    rect->bottom = outer.bottom - outer.top;
    return TRUE;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR) {
    // The program carries no icon resources on this platform; only the
    // system's own icons (no instance) exist.
    if (instance) return nullptr;
    return reinterpret_cast<HICON>(&systemCursorToken);
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR) {
    // As for icons: every system cursor shares one handle, and a program's own cursors do not
    // exist.
    if (instance) return nullptr;
    return reinterpret_cast<HCURSOR>(&systemCursorToken);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC callback) {
    if (window && !findLiveWindow(window)) return 0;
    if (callback) return 0;  // callbacks are not used by the saver
    UINT_PTR key = id;
    // Remembers that the caller asked for timer 0 of a window, which is replaced rather than added
    // when set again.
    const bool givenZero = window && id == 0;
    if (!window || key == 0) {
        // A timer without identifier gets a fresh one, as the system does.
        // A window's timer 0 is one timer, as on Windows: set again, it is
        // replaced (and keeps the number it was given).
        key = 0;
        // With an earlier timer 0 of this window numbered 3, setting it again reuses 3. Otherwise
        // the number is one above the window's largest: ids 1 and 4 give 5. A timer without a
        // window always gets a new number.
        for (const PlatformTimer& timer : platform.timers)
            if (givenZero && timer.window == window && timer.givenZero) key = timer.id;
        if (key == 0) {
            key = 1;
            for (const PlatformTimer& timer : platform.timers)
                if (timer.window == window && timer.id >= key) key = timer.id + 1;
        }
    }
    platformNote("SetTimer " + std::to_string(elapse));
    // The due time is rounded up to the granularity like every later expiry.
    uint64_t due = timerDue(platformClock() + elapse);
    for (PlatformTimer& timer : platform.timers) {
        // A timer already set for this window and number is restarted with the new interval, not
        // added twice.
        if (timer.window == window && timer.id == key) {
            timer.interval = elapse;
            timer.due = due;
            return key;
        }
    }
    platform.timers.push_back(PlatformTimer{window, key, elapse, due, givenZero, false});
    return key;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    // Both window and number must match; a timer without a window is killed by passing a null
    // window.
    for (size_t i = 0; i < platform.timers.size(); ++i) {
        if (platform.timers[i].window == window && platform.timers[i].id == id) {
            platformNote("KillTimer");
            platform.timers.erase(platform.timers.begin() + long(i));
            return TRUE;
        }
    }
    return FALSE;
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    return platformBackend().getCursor(point) ? TRUE : FALSE;
}

BOOL SetCursorPos(int x, int y) { return platformBackend().setCursor(x, y) ? TRUE : FALSE; }

int ShowCursor(BOOL show) {
    // The counter is unbounded in both directions; the backend is told every new value.
    platform.cursorCount += show ? 1 : -1;
    platformBackend().cursorCounter(platform.cursorCount);
    return platform.cursorCount;
}

HDC GetDC(HWND window) {
    // A stale window handle gets no context; a null window gets one without a window, through
    // which drawing succeeds but paints nothing.
    if (window && !findLiveWindow(window)) return nullptr;
    DeviceContext* context = new DeviceContext();
    context->window = findLiveWindow(window);
    context->stretchMode = BLACKONWHITE;
    context->presented = false;
    liveContexts.push_back(context);
    return reinterpret_cast<HDC>(context);
}

int ReleaseDC(HWND, HDC dc) {
    DeviceContext* context = liveContext(dc);
    if (!context) return 0;
    // Removed first, so the handle is no longer accepted even while the backend is called.
    liveContexts.erase(std::find(liveContexts.begin(), liveContexts.end(), context));
    // What went out through it is one presentation: the backend may show it
    // now (the window may have gone meanwhile).
    PlatformWindow* window = context->window;
    const PlatformBackend& backend = platformBackend();
    // Only a context that carried a bitmap (set by SetDIBitsToDevice) leads to a presentation;
    // filling alone does not.
    if (context->presented && window && window->alive && window->native && backend.presented)
        backend.presented(window);
    delete context;
    return 1;
}

void platformInvalidate(PlatformWindow* window, const RECT* area, bool erase) {
    // The area is clipped to the window, then merged as a bounding box: update (10,10,20,20) plus
    // (30,0,40,5) becomes (10,0,40,20).
    RECT add = {0, 0, window->width, window->height};
    if (area) {
        add.left = std::max<LONG>(area->left, 0);
        add.top = std::max<LONG>(area->top, 0);
        add.right = std::min<LONG>(area->right, window->width);
        add.bottom = std::min<LONG>(area->bottom, window->height);
    }
    // An area empty after clipping leaves both the update area and the erase request as they were.
    if (add.left >= add.right || add.top >= add.bottom) return;
    RECT& update = window->updateArea;
    if (update.left >= update.right || update.top >= update.bottom) {
        update = add;
    } else {
        update.left = std::min(update.left, add.left);
        update.top = std::min(update.top, add.top);
        update.right = std::max(update.right, add.right);
        update.bottom = std::max(update.bottom, add.bottom);
    }
    // An erase request stays set until BeginPaint takes it, even if later invalidations ask for
    // none.
    window->needsErase = window->needsErase || erase;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    PlatformWindow* record = findLiveWindow(window);
    if (!record) return FALSE;
    platformInvalidate(record, rect, erase != FALSE);
    return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
    PlatformWindow* record = findLiveWindow(window);
    if (!record || !paint) return nullptr;
    *paint = PAINTSTRUCT();
    paint->rcPaint = record->updateArea;
    if (paint->rcPaint.left >= paint->rcPaint.right || paint->rcPaint.top >= paint->rcPaint.bottom)
        paint->rcPaint = RECT{0, 0, 0, 0};
    // The area is emptied before WM_ERASEBKGND, so an invalidation made while painting starts a
    // new area and a new WM_PAINT.
    record->updateArea = RECT{0, 0, 0, 0};
    HDC dc = GetDC(window);
    paint->hdc = dc;
    if (record->needsErase) {
        record->needsErase = false;
        // fErase is TRUE when the procedure returned 0, meaning the background still needs
        // erasing.
        paint->fErase =
            SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    }
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    // Releasing the context is what may present the frame.
    ReleaseDC(window, paint->hdc);
    return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    DeviceContext* context = liveContext(dc);
    if (!context || !rect || !isStockBrush(brush)) return 0;
    const StockObject* colour = reinterpret_cast<const StockObject*>(brush);
    PlatformWindow* window = context->window;
    // A context without a window, a dead window or the hollow brush counts as success without
    // painting anything.
    if (!window || !window->alive || colour->hollow) return 1;
    RECT clipped;
    // The rectangle is clipped to the window; nothing remaining still returns 1.
    clipped.left = std::max<LONG>(rect->left, 0);
    clipped.top = std::max<LONG>(rect->top, 0);
    clipped.right = std::min<LONG>(rect->right, window->width);
    clipped.bottom = std::min<LONG>(rect->bottom, window->height);
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) return 1;
    platformBackend().fill(window, clipped, colour->red, colour->green, colour->blue);
    return 1;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    if (!text) text = "";
    // A missing caption becomes "Error".
    if (!caption) caption = "Error";
    return platformBackend().messageBox(text, caption, type);
}

BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
    // A dc, if given, must be a live context.
    if (!proc || (dc && !liveContext(dc))) return FALSE;
    // The list is refreshed on every enumeration and kept, so GetMonitorInfoA reads it by index.
    platform.monitors.clear();
    platformBackend().monitors(&platform.monitors);
    if (platform.monitors.empty()) return FALSE;
    // The list is copied: the callback may enumerate again.
    std::vector<PlatformMonitor> monitors = platform.monitors;
    for (size_t i = 0; i < monitors.size(); ++i) {
        RECT area = monitors[i].rect;
        if (clip) {
            area.left = std::max(area.left, clip->left);
            area.top = std::max(area.top, clip->top);
            area.right = std::min(area.right, clip->right);
            area.bottom = std::min(area.bottom, clip->bottom);
            if (area.left >= area.right || area.top >= area.bottom) continue;
        }
        // Handles are 1-based indices, so a null handle is never a monitor.
        HMONITOR handle = reinterpret_cast<HMONITOR>(uintptr_t(i + 1));
        // A callback returning FALSE stops the enumeration; the call still returns TRUE.
        if (!proc(handle, dc, &area, data)) break;
    }
    return TRUE;
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
    uintptr_t index = reinterpret_cast<uintptr_t>(monitor);
    // Handle 2 reads entry 1 of the latest enumeration; a handle past its end is refused.
    if (!info || info->cbSize < sizeof(MONITORINFO) || index == 0 ||
        index > platform.monitors.size())
        return FALSE;
    const PlatformMonitor& entry = platform.monitors[index - 1];
    info->rcMonitor = entry.rect;
    info->rcWork = entry.rect;  // no task bars here
    info->dwFlags = entry.primary ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

HGDIOBJ GetStockObject(int object) {
    // Only numbers 0 to 5 have objects.
    if (object < 0 || object >= 6) return nullptr;
    return &stockObjects[object];
}

int GetDeviceCaps(HDC dc, int index) {
    if (!liveContext(dc)) return 0;
    int width = 0, height = 0;
    // The screen size is asked for whatever the index.
    platformBackend().screenSize(&width, &height);
    if (index == HORZRES) return width;
    if (index == VERTRES) return height;
    if (index == VREFRESH) {
        const PlatformBackend& backend = platformBackend();
        // A negative rate is reported as 0, as is a backend without the hook.
        return backend.refreshRate ? std::max(backend.refreshRate(), 0) : 0;
    }
    return 0;
}

int SetStretchBltMode(HDC dc, int mode) {
    DeviceContext* context = liveContext(dc);
    // Modes outside BLACKONWHITE..HALFTONE are refused with 0; otherwise the previous mode is
    // returned.
    if (!context || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    int previous = context->stretchMode;
    context->stretchMode = mode;
    return previous;
}

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc,
                      int ySrc, UINT startScan, UINT scanLines, const void* bits,
                      const BITMAPINFO* info, UINT colorUse) {
    DeviceContext* context = liveContext(dc);
    if (!context || !bits || !info || colorUse != DIB_RGB_COLORS) return 0;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // Only what the saver sends: 24-bit uncompressed bitmaps.
    if (header.biSize < 40 || header.biBitCount != 24 || header.biCompression != BI_RGB ||
        header.biPlanes != 1 || header.biWidth <= 0 || header.biHeight == 0)
        return 0;
    // Sizes above INT_MAX are refused before the conversion to int.
    if (width > 0x7fffffffu || height > 0x7fffffffu) return 0;
    PlatformWindow* window = context->window;
    // Drawing for a dead or missing window, or a fully clipped copy, still reports every scan line
    // as set.
    if (!window || !window->alive) return int(scanLines);
    DibCopy copy;
    if (!planDibCopy(window, xDest, yDest, int(width), int(height), xSrc, ySrc, startScan,
                     scanLines, static_cast<const uint8_t*>(bits), header, &copy))
        return int(scanLines);
    platformBackend().present(window, copy);
    // Marks the context so that ReleaseDC tells the backend about the frame.
    context->presented = true;
    return int(scanLines);
}

// Finds the part of the requested rectangle that lies inside both the picture and the window and
// within the handed-over scan lines, and points copy at its first source pixel; false when nothing
// remains.
bool planDibCopy(const PlatformWindow* window, int xDest, int yDest, int width, int height,
                 int xSrc, int ySrc, UINT startScan, UINT scanLines, const uint8_t* bits,
                 const BITMAPINFOHEADER& header, DibCopy* copy) {
    const int64_t imageWidth = header.biWidth;
    const bool bottomUp = header.biHeight > 0;
    const int64_t imageHeight = bottomUp ? int64_t(header.biHeight) : -int64_t(header.biHeight);
    // Rows are padded to 4 bytes: width 10 gives (240 + 31) / 32 * 4 = 32 bytes.
    const int64_t stride = (imageWidth * 24 + 31) / 32 * 4;
    // Source rectangle in picture rows counted from the top; for a bottom-up
    // bitmap the source y names the rectangle's lower edge.
    const int64_t left = xSrc;
    // For a bottom-up picture 100 rows high, ySrc 10 and height 20 give top 100 - 10 - 20 = 70.
    const int64_t top = bottomUp ? imageHeight - ySrc - height : int64_t(ySrc);
    int64_t i0 = 0, i1 = width, j0 = 0, j1 = height;  // half-open
    // i and j count columns and rows of the copy; each edge is clipped against the picture and the
    // window.
    i0 = std::max({i0, -left, -int64_t(xDest)});
    i1 = std::min({i1, imageWidth - left, int64_t(window->width) - xDest});
    j0 = std::max({j0, -top, -int64_t(yDest)});
    j1 = std::min({j1, imageHeight - top, int64_t(window->height) - yDest});
    // Only stored rows startScan .. startScan + scanLines - 1 were handed over.
    const int64_t firstScan = startScan, endScan = int64_t(startScan) + scanLines;
    if (bottomUp) {
        // stored row r = imageHeight - 1 - (top + j)
        j0 = std::max(j0, imageHeight - endScan - top);
        j1 = std::min(j1, imageHeight - firstScan - top);
    } else {
        j0 = std::max(j0, firstScan - top);
        j1 = std::min(j1, endScan - top);
    }
    if (i0 >= i1 || j0 >= j1) return false;
    // The stored row index of the first copied row.
    const int64_t firstRow = bottomUp ? imageHeight - 1 - (top + j0) : top + j0;
    copy->destX = int(xDest + i0);
    copy->destY = int(yDest + j0);
    copy->width = int(i1 - i0);
    copy->height = int(j1 - j0);
    // bits begins at stored row firstScan, so the row offset is counted from there.
    copy->first = bits + (firstRow - firstScan) * stride + (left + i0) * 3;
    // In a bottom-up bitmap each lower picture row sits one stride earlier in memory.
    copy->rowStep = bottomUp ? -stride : stride;
    return true;
}

// The clock's low 32 bits, so the count wraps around.
DWORD GetTickCount() { return DWORD(platformClock()); }

UINT GetPresentationsAhead(HWND window) {
    const PlatformBackend& backend = platformBackend();
    // An unknown window, or a backend unable to schedule presentations, gives 1; the result is
    // never below 1.
    if (!findLiveWindow(window) || !backend.presentationsAhead || !backend.presentAt) return 1;
    return UINT(std::max(backend.presentationsAhead(), 1));
}

BOOL SetPresentationTime(HDC dc, DWORD tickCount) {
    DeviceContext* context = liveContext(dc);
    if (!context) return FALSE;
    PlatformWindow* window = context->window;
    const PlatformBackend& backend = platformBackend();
    if (!window || !window->alive || !window->native || !backend.presentAt) return TRUE;
    // The 32-bit tick count names the moment nearest to now on the 64-bit
    // clock, so a time just past the count's wrap is still read right.
    const uint64_t now = platformClock();
    // With now 0x100000010 and tickCount 0x20, ahead is 0x20 - 0x10 = 16 and the frame is shown at
    // now + 16; a count in the past means now.
    const int32_t ahead = int32_t(tickCount - DWORD(now));
    backend.presentAt(window, ahead > 0 ? now + uint64_t(ahead) : now);
    return TRUE;
}

BOOL SetTimerPacedByDisplay(HWND window, UINT_PTR timerId) {
    // Only an existing timer of a live window can be paced, and only where the backend signals
    // readiness.
    if (!findLiveWindow(window) || !platformBackend().tellsWhenReady) return FALSE;
    for (PlatformTimer& timer : platform.timers) {
        if (timer.window == window && timer.id == timerId) {
            timer.pacedByDisplay = true;
            return TRUE;
        }
    }
    return FALSE;
}

void platformDisplayReady(PlatformWindow* window) {
    if (!window || !window->alive) return;
    const uint64_t now = platformClock();
    for (PlatformTimer& timer : platform.timers)
        if (timer.window == window->handle && timer.pacedByDisplay) timer.due = std::min(timer.due, now);
}

int lstrlenA(LPCSTR text) { return text ? int(strlen(text)) : 0; }

void InitCommonControls() {}


uint64_t platformMonotonicClock() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Milliseconds on a monotonic clock, from an arbitrary starting point.
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}
