// Headless backend: windows without a display, a virtual clock, a virtual
// cursor and recorded message boxes, for deterministic tests of the saver.
#include "platform/headless.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/internal.h"

namespace {

// A window of another program as a test declares it. hasClass tells no class apart from an empty
// name, so findForeign never matches a classless window.
struct ForeignWindow {
    HWND handle;
    RECT rect;
    std::string className;
    bool hasClass;
};

// What a window shows now, top-down, 3 bytes per pixel red, green, blue.
struct HeadlessWindow {
    // Made as width * height * 3 bytes in makeShown, and remade black when a foreign resize
    // changes the size.
    std::vector<uint8_t> shown;
};

// Only for windows this backend created or attached, while native is set.
std::vector<uint8_t>& shownOf(PlatformWindow* window) {
    return static_cast<HeadlessWindow*>(window->native)->shown;
}

// All of the backend's state in one place, so headlessStart can reset it with one assignment.
struct HeadlessState {
    // Virtual milliseconds, moved only by wait and headlessRunFor.
    uint64_t clock;
    int screenWidth, screenHeight;
    HWND foreground;
    POINT cursor;
    bool cursorUnknown;  // GetCursorPos fails
    std::vector<ForeignWindow> foreign;
    std::vector<HeadlessMonitor> monitors;
    std::vector<HeadlessMessageBox> boxes;
    std::vector<HeadlessCursorCall> cursorCalls;
    std::vector<std::string> log;
    // Per-window counts kept in first-use order and found by a linear search.
    std::vector<std::pair<HWND, HeadlessPresents>> presents;
    void (*idleHook)(void*);
    void* idleContext;
    void (*boxHook)(void*);
    void* boxContext;
    // Set when a loop here takes WM_QUIT.
    bool quitSeen;
    int quitCode;
    int threadLooks;  // see PlatformBackend::threadLooks
    int refreshRate;  // hertz; 0: the display does not tell
    int presentationsAhead;  // see PlatformBackend::presentationsAhead
    // Drawing held for its time, as a display that holds presentations
    // holds everything sent after the moment it was told: in order, each
    // shown once the clock reaches heldUntil as it was when it was sent.
    struct Held {
        // at is the value heldUntil had when the entry was sent.
        HWND window;
        uint64_t at;
        // A part holds pixels, a filled entry holds a colour, and presentationEnd only counts a
        // presentation once it is shown.
        enum Kind { part, presentationEnd, filled } kind;
        RECT rect;                  // the part's or the fill's place
        std::vector<uint8_t> bgr;   // a part's pixels as sent: top-down blue, green, red
        uint8_t red, green, blue;   // a fill's colour
    };
    std::vector<Held> held;
    // The latest time given to presentAt. It only rises, so drawing is held until the furthest
    // presentation time asked for.
    uint64_t heldUntil;
};

HeadlessState state;

// Dispatches one message taken from the queue; false for the quit message.
bool dispatchTaken(const MSG& message) {
    // The quit is recorded rather than dispatched, so a test can read its code through
    // headlessQuitSeen.
    if (message.message == WM_QUIT) {
        state.quitSeen = true;
        state.quitCode = int(message.wParam);
        return false;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    return true;
}

}  // namespace

// Switches to this backend and resets all state, then sets an 800 by 600 screen at 60 hertz with
// one presentation ahead.
void headlessStart() {
    platformUse(headlessBackend);
    state = HeadlessState();
    state.screenWidth = 800;
    state.screenHeight = 600;
    state.refreshRate = 60;
    state.presentationsAhead = 1;
}

uint64_t headlessTime() { return state.clock; }

void headlessSetThreadLooks(int looks) { state.threadLooks = looks; }

void headlessSetTimerGranularity(uint32_t milliseconds) { platform.timerGranularity = milliseconds; }

void headlessSetScreenSize(int width, int height) {
    state.screenWidth = width;
    state.screenHeight = height;
}

namespace {

// A primary monitor's size overrides the screen size; when several are marked primary, the last
// one wins.
void screenSize(int* width, int* height) {
    *width = state.screenWidth;
    *height = state.screenHeight;
    for (const HeadlessMonitor& monitor : state.monitors) {
        if (monitor.primary) {
            *width = monitor.rect.right - monitor.rect.left;
            *height = monitor.rect.bottom - monitor.rect.top;
        }
    }
}

void monitors(std::vector<PlatformMonitor>* list) {
    // With no monitors set, the whole screen is one primary monitor at 0, 0.
    if (state.monitors.empty()) {
        list->push_back(PlatformMonitor{RECT{0, 0, state.screenWidth, state.screenHeight}, true});
        return;
    }
    // Two passes list the primary monitors first and then the rest, each in the order given.
    for (int pass = 0; pass < 2; ++pass)
        for (const HeadlessMonitor& monitor : state.monitors)
            if (monitor.primary == (pass == 0))
                list->push_back(PlatformMonitor{monitor.rect, monitor.primary});
}

}  // namespace

void headlessSetMonitors(const std::vector<HeadlessMonitor>& monitors) {
    state.monitors = monitors;
}

void headlessSetForegroundWindow(HWND window) { state.foreground = window; }

void headlessAddForeignWindow(HWND handle, RECT windowRect, const char* className) {
    ForeignWindow window;
    window.handle = handle;
    window.rect = windowRect;
    window.hasClass = className != nullptr;
    window.className = className ? className : "";
    state.foreign.push_back(window);
}

// Only the first entry with the handle is removed. Then every live child or attached window of
// that handle is ended through platformWindowGone.
void headlessRemoveForeignWindow(HWND handle) {
    for (size_t i = 0; i < state.foreign.size(); ++i) {
        if (state.foreign[i].handle == handle) {
            state.foreign.erase(state.foreign.begin() + long(i));
            break;
        }
    }
    for (size_t i = 0; i < platform.windows.size(); ++i) {
        PlatformWindow* window = platform.windows[i];
        if (window->alive && (window->child || window->attached) &&
            window->parent == handle)
            platformWindowGone(window);
    }
}

// Every entry with the handle keeps its left and top and takes the new size. Each attached window
// gets a WM_SIZE through platformForeignResized.
void headlessResizeForeignWindow(HWND handle, int width, int height) {
    for (ForeignWindow& foreign : state.foreign) {
        if (foreign.handle != handle) continue;
        foreign.rect.right = foreign.rect.left + width;
        foreign.rect.bottom = foreign.rect.top + height;
    }
    for (size_t i = 0; i < platform.windows.size(); ++i) {
        PlatformWindow* window = platform.windows[i];
        if (window->alive && window->attached && window->parent == handle) {
            // Computed before platformForeignResized stores the new size. When the size changed,
            // the picture is remade black to match it.
            bool changed = window->width != width || window->height != height;
            platformForeignResized(window, width, height);
            if (changed && window->native)
                shownOf(window).assign(size_t(width) * size_t(height) * 3u, 0);
        }
    }
}

namespace {

bool foreignRect(HWND window, RECT* rect) {
    for (const ForeignWindow& foreign : state.foreign) {
        if (foreign.handle == window) {
            *rect = foreign.rect;
            return true;
        }
    }
    return false;
}

HWND findForeign(const char* className) {
    for (const ForeignWindow& foreign : state.foreign)
        if (foreign.hasClass && strcasecmp(foreign.className.c_str(), className) == 0)
            return foreign.handle;
    return nullptr;
}

}  // namespace

// Queued to inputTargetWindow, and dropped when there is none.
void headlessInput(UINT message, WPARAM wParam, LPARAM lParam) {
    PlatformWindow* target = inputTargetWindow();
    if (target) queueMessage(target->handle, message, wParam, lParam);
}

// Dropped unless the window is live.
void headlessInputTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (findLiveWindow(window)) queueMessage(window, message, wParam, lParam);
}

void headlessMouseMove(int x, int y) {
    state.cursor.x = x;
    state.cursor.y = y;
    PlatformWindow* target = nullptr;
    // Searches from the end, so the latest live, visible top-level window under the point wins.
    // Children are not hit-tested.
    for (size_t i = platform.windows.size(); i-- > 0 && !target;) {
        PlatformWindow* window = platform.windows[i];
        if (window->alive && window->visible && !window->child &&
            x >= window->x && x < window->x + window->width && y >= window->y &&
            y < window->y + window->height)
            target = window;
    }
    // With no window under the point, the move goes to the input target.
    if (!target) target = inputTargetWindow();
    if (!target) return;
    int clientX = x, clientY = y;
    // Top-level windows get client coordinates: for a window at 100, 50, a move to 130, 60 arrives
    // as 30, 10. A child keeps the screen point.
    if (!target->child) {
        clientX -= target->x;
        clientY -= target->y;
    }
    queueMessage(target->handle, WM_MOUSEMOVE, 0, MAKELPARAM(clientX, clientY));
}

void headlessCursorUnknown(bool unknown) { state.cursorUnknown = unknown; }

void headlessPlaceCursor(int x, int y) {
    state.cursor.x = x;
    state.cursor.y = y;
}

POINT headlessCursor() { return state.cursor; }

void headlessExpose(HWND window) {
    if (PlatformWindow* record = findLiveWindow(window)) platformInvalidate(record, nullptr, true);
}

// Only the part of the area inside the window is blacked out, but the area as given is
// invalidated.
void headlessExposeArea(HWND window, RECT area) {
    PlatformWindow* record = findLiveWindow(window);
    if (!record || !record->native) return;
    // What another window covered is gone: the area shows black until the
    // window paints it again.
    RECT inside = {std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0),
                   std::min<LONG>(area.right, record->width),
                   std::min<LONG>(area.bottom, record->height)};
    for (LONG y = inside.top; y < inside.bottom; ++y)
        if (inside.left < inside.right)
            std::memset(shownOf(record).data() + (size_t(y) * size_t(record->width) + size_t(inside.left)) * 3u,
                        0, size_t(inside.right - inside.left) * 3u);
    platformInvalidate(record, &area, true);
}

void headlessSetRefreshRate(int hertz) { state.refreshRate = hertz; }

void headlessSetPresentationsAhead(int presentations) { state.presentationsAhead = presentations; }

namespace {

// Whatever is held for a time the clock has reached goes to its window now.
void showHeld();

}  // namespace

int headlessPump() {
    int count = 0;
    // Dispatches until nothing is queued, no quit is posted and no paint is pending, without
    // moving the clock. It stops at a quit, which is not counted.
    while (!platform.queue.empty() || platform.quitPosted || platformPaintPending()) {
        MSG message;
        if (!platformTakeMessage(&message) || !dispatchTaken(message)) break;
        ++count;
    }
    return count;
}

int headlessRunFor(uint32_t milliseconds) {
    const uint64_t end = state.clock + milliseconds;
    int count = 0;
    for (;;) {
        MSG message;
        // Everything ready now is dispatched before the clock moves.
        if (platformTakeMessage(&message)) {
            if (!dispatchTaken(message)) break;
            ++count;
            continue;
        }
        // Otherwise the clock goes to the earliest of the next timer, the next held drawing still
        // in the future, and the end. At clock 1000, running for 50 with a timer due at 1016, it
        // goes to 1016 and then loops to take what that time makes ready.
        uint64_t next = end;
        for (const PlatformTimer& timer : platform.timers)
            if (timer.due < next) next = timer.due;
        if (!state.held.empty() && state.held.front().at > state.clock && state.held.front().at < next)
            next = state.held.front().at;
        // A next time not ahead of the clock, or past the end, sends the clock to the end and
        // returns. So a timer already due whose message is not ready ends the run instead of
        // looping on the same time.
        if (next <= state.clock || next > end) {
            state.clock = end;
            showHeld();
            break;
        }
        state.clock = next;
        // Held drawing due by the new time is shown before the next take.
        showHeld();
    }
    return count;
}

bool headlessQuitSeen(int* exitCode) {
    if (state.quitSeen && exitCode) *exitCode = state.quitCode;
    return state.quitSeen;
}

void headlessSetIdleHook(void (*hook)(void*), void* context) {
    state.idleHook = hook;
    state.idleContext = context;
}

namespace {

// Records the box, logs it and runs the hook, where a test can act while the box is up. It returns
// IDOK at once without waiting.
int messageBox(const char* text, const char* caption, UINT type) {
    HeadlessMessageBox box;
    box.text = text;
    box.caption = caption;
    box.style = type;
    state.boxes.push_back(box);
    headlessNote("MessageBoxA");
    if (state.boxHook) state.boxHook(state.boxContext);
    return IDOK;
}

}  // namespace

const std::vector<HeadlessMessageBox>& headlessMessageBoxes() { return state.boxes; }

void headlessSetMessageBoxHook(void (*hook)(void*), void* context) {
    state.boxHook = hook;
    state.boxContext = context;
}

namespace {

bool getCursor(POINT* point) {
    headlessNote("GetCursorPos");
    // An unknown cursor fails with the call logged but not recorded.
    if (state.cursorUnknown) return false;
    *point = state.cursor;
    state.cursorCalls.push_back(HeadlessCursorCall{cursorGet, point->x, point->y, 0});
    return true;
}

bool setCursor(int x, int y) {
    state.cursor.x = x;
    state.cursor.y = y;
    state.cursorCalls.push_back(HeadlessCursorCall{cursorSet, x, y, 0});
    headlessNote("SetCursorPos " + std::to_string(x) + " " + std::to_string(y));
    return true;
}

void cursorCounter(int count) {
    state.cursorCalls.push_back(HeadlessCursorCall{cursorShow, 0, 0, count});
    headlessNote("ShowCursor " + std::to_string(count));
}

}  // namespace

const std::vector<HeadlessCursorCall>& headlessCursorCalls() { return state.cursorCalls; }
// The cursor shows while the show counter is 0 or more.
bool headlessCursorVisible() { return platform.cursorCount >= 0; }

namespace {

// Makes the window's entry on first use.
HeadlessPresents& presentsTo(HWND window) {
    for (auto& entry : state.presents)
        if (entry.first == window) return entry.second;
    state.presents.push_back({window, HeadlessPresents()});
    return state.presents.back().second;
}

// True when what is sent now must wait behind what is held.
bool holding() { return !state.held.empty() || state.heldUntil > state.clock; }

// Rows of blue-green-red bytes rowStep apart into the window's picture at
// place, as top-down red, green, blue.
void copyRows(PlatformWindow* window, const RECT& place, const uint8_t* first, ptrdiff_t rowStep) {
    std::vector<uint8_t>& shown = shownOf(window);
    const int width = int(place.right - place.left);
    for (LONG j = 0; j < place.bottom - place.top; ++j) {
        const uint8_t* source = first + rowStep * j;
        uint8_t* target =
            shown.data() + (size_t(place.top + j) * size_t(window->width) + size_t(place.left)) * 3u;
        std::memcpy(target, source, size_t(width) * 3u);
        // Only the outer two bytes of each pixel change places.
        for (int i = 0; i < width; ++i) std::swap(target[3 * i], target[3 * i + 2]);
    }
}

void fillNow(PlatformWindow* window, const RECT& rect, int red, int green, int blue);

// Parts and pixels are counted when sent, held or not, while a presentation is counted only when
// it is shown.
void present(PlatformWindow* window, const DibCopy& copy) {
    const RECT place = {copy.destX, copy.destY, copy.destX + copy.width, copy.destY + copy.height};
    HeadlessPresents& counts = presentsTo(window->handle);
    ++counts.parts;
    counts.pixels += int64_t(copy.width) * int64_t(copy.height);
    if (!holding()) {
        copyRows(window, place, copy.first, copy.rowStep);
        return;
    }
    // Held: the pixels as they are now, as a display keeps what it was sent.
    HeadlessState::Held held = {window->handle, state.heldUntil, HeadlessState::Held::part, place, {}, 0, 0, 0};
    held.bgr.resize(size_t(copy.width) * size_t(copy.height) * 3u);
    for (int j = 0; j < copy.height; ++j)
        std::memcpy(held.bgr.data() + size_t(j) * size_t(copy.width) * 3u, copy.first + copy.rowStep * j,
                    size_t(copy.width) * 3u);
    state.held.push_back(std::move(held));
}

// A presentation counts when it is shown.
void presented(PlatformWindow* window) {
    if (!holding()) {
        ++presentsTo(window->handle).presentations;
        return;
    }
    // A held presentation counts when showHeld reaches it.
    state.held.push_back({window->handle, state.heldUntil, HeadlessState::Held::presentationEnd, {}, {}, 0, 0, 0});
}

// Only raises heldUntil; an earlier time changes nothing.
void presentAt(PlatformWindow*, uint64_t at) { state.heldUntil = std::max(state.heldUntil, at); }

void fill(PlatformWindow* window, const RECT& rect, int red, int green, int blue) {
    if (!holding()) {
        fillNow(window, rect, red, green, blue);
        return;
    }
    state.held.push_back({window->handle, state.heldUntil, HeadlessState::Held::filled, rect, {},
                          uint8_t(red), uint8_t(green), uint8_t(blue)});
}

// Shows held entries in order and stops at the first one not yet due, so everything behind it
// waits too. Entries skipped as no longer fitting are dropped along with the shown ones.
void showHeld() {
    size_t shown = 0;
    for (; shown < state.held.size() && state.held[shown].at <= state.clock; ++shown) {
        const HeadlessState::Held& held = state.held[shown];
        PlatformWindow* window = findLiveWindow(held.window);
        // A window gone or made smaller meanwhile: what no longer fits is lost.
        if (!window || !window->native || held.rect.right > window->width ||
            held.rect.bottom > window->height)
            continue;
        if (held.kind == HeadlessState::Held::part)
            copyRows(window, held.rect, held.bgr.data(), ptrdiff_t(held.rect.right - held.rect.left) * 3);
        else if (held.kind == HeadlessState::Held::filled)
            fillNow(window, held.rect, held.red, held.green, held.blue);
        else
            ++presentsTo(held.window).presentations;
    }
    state.held.erase(state.held.begin(), state.held.begin() + ptrdiff_t(shown));
}

// Stores red, green, blue in that order, the order headlessShownPixel reads.
void fillNow(PlatformWindow* window, const RECT& rect, int red, int green, int blue) {
    std::vector<uint8_t>& shown = shownOf(window);
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        uint8_t* row = shown.data() + size_t(y) * size_t(window->width) * 3u;
        // Black, white and greys are one byte throughout.
        if (red == green && green == blue) {
            std::memset(row + 3 * rect.left, red, size_t(rect.right - rect.left) * 3u);
            continue;
        }
        for (LONG x = rect.left; x < rect.right; ++x) {
            row[3 * x] = uint8_t(red);
            row[3 * x + 1] = uint8_t(green);
            row[3 * x + 2] = uint8_t(blue);
        }
    }
}

// A new picture is black.
void makeShown(PlatformWindow* window) {
    HeadlessWindow* native = new HeadlessWindow();
    native->shown.assign(size_t(window->width) * size_t(window->height) * 3u, 0);
    window->native = native;
}

bool createWindow(PlatformWindow* window) {
    makeShown(window);
    // Nothing covers a new window here: it is painted at once.
    if (window->visible) platformInvalidate(window, nullptr, true);
    return true;
}

// The size comes from the foreign window's rect. An unknown handle fails, which
// AttachToForeignWindow reports as attachNoWindow.
bool attachWindow(PlatformWindow* window, HWND foreign) {
    RECT rect;
    if (!foreignRect(foreign, &rect)) return false;
    window->width = rect.right - rect.left;
    window->height = rect.bottom - rect.top;
    makeShown(window);
    return true;
}

void destroyWindow(PlatformWindow* window) {
    delete static_cast<HeadlessWindow*>(window->native);
    window->native = nullptr;
}

// The clock moves only when a loop would wait: to the next timer, after the
// idle hook had its chance to feed the loop.
bool wait(int timeoutMs) {
    // The idle hook runs first. If it queued a message or posted a quit, wait returns at once
    // without moving the clock.
    if (state.idleHook) {
        size_t before = platform.queue.size();
        bool quit = platform.quitPosted;
        state.idleHook(state.idleContext);
        if (platform.queue.size() != before || platform.quitPosted != quit) return true;
    }
    // A negative timeout does not move the clock, and wait reports false.
    if (timeoutMs < 0) return false;
    // Otherwise the clock moves by the full timeout and held drawing now due is shown.
    state.clock += uint64_t(timeoutMs);
    showHeld();
    return true;
}

}  // namespace

// Null for a window that is not live or has no picture.
const std::vector<uint8_t>* headlessShown(HWND window) {
    PlatformWindow* record = findLiveWindow(window);
    return record && record->native ? &shownOf(record) : nullptr;
}

int headlessShownPixel(HWND window, int x, int y, int* red, int* green, int* blue) {
    PlatformWindow* record = findLiveWindow(window);
    // Returns 0 and leaves the outputs untouched for a window that is not live or a point outside
    // it.
    if (!record || !record->native || x < 0 || y < 0 || x >= record->width || y >= record->height)
        return 0;
    const uint8_t* pixel = shownOf(record).data() + (size_t(y) * size_t(record->width) + size_t(x)) * 3u;
    *red = pixel[0];
    *green = pixel[1];
    *blue = pixel[2];
    return 1;
}

int headlessPresentCount(HWND window) { return headlessPresents(window).presentations; }

// A window never presented to gets default counts.
HeadlessPresents headlessPresents(HWND window) {
    for (const auto& entry : state.presents)
        if (entry.first == window) return entry.second;
    return HeadlessPresents();
}

std::vector<HeadlessTimer> headlessTimers() {
    std::vector<HeadlessTimer> timers;
    for (const PlatformTimer& timer : platform.timers)
        timers.push_back(HeadlessTimer{timer.window, timer.id, timer.interval});
    return timers;
}

const std::vector<std::string>& headlessLog() { return state.log; }

// Notes are kept only while the headless backend is in use, so calls made through other backends
// log nothing.
void headlessNote(const std::string& line) {
    if (platform.backend == &headlessBackend) state.log.push_back(line);
}

namespace {

// The table, member by member.
PlatformBackend makeHeadlessBackend() {
    PlatformBackend backend;
    backend.name = "headless";
    // Every window keeps what it was shown, as X11's do.
    backend.keepsWindowContents = true;
    // Time here is state.clock, moved only as described at wait and headlessRunFor.
    backend.virtualClock = true;
    backend.open = [] { return true; };
    backend.clock = [] { return state.clock; };
    backend.createWindow = createWindow;
    backend.attachWindow = attachWindow;
    backend.destroyWindow = destroyWindow;
    backend.readEvents = [] {};
    backend.wait = wait;
    backend.present = present;
    backend.presented = presented;
    backend.fill = fill;
    backend.getCursor = getCursor;
    backend.setCursor = setCursor;
    backend.cursorCounter = cursorCounter;
    backend.screenSize = screenSize;
    backend.monitors = monitors;
    backend.messageBox = messageBox;
    backend.findTopLevel = findForeign;
    backend.foreground = [] { return state.foreground; };
    backend.foreignRect = foreignRect;
    // With no display there is no root window, so GetRootWindowHandle gives null here.
    backend.rootWindow = []() -> HWND { return nullptr; };
    // These report what a test set, which is 0 looks and one presentation ahead after
    // headlessStart.
    backend.threadLooks = [] { return state.threadLooks; };
    backend.note = headlessNote;
    backend.refreshRate = [] { return state.refreshRate; };
    backend.presentationsAhead = [] { return state.presentationsAhead; };
    backend.presentAt = presentAt;
    return backend;
}

}  // namespace

// Built once at startup; headlessStart makes it the backend in use.
const PlatformBackend headlessBackend = makeHeadlessBackend();
