// X11 backend: real windows on a display through Xlib. Full-screen popups are
// override-redirect windows that grab keyboard and pointer; child windows
// may live inside another program's window (the preview). Frames go out
// through MIT-SHM where the server offers it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/sync.h>
#include <X11/keysym.h>
#include <poll.h>
#include <strings.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/internal.h"
#include "platform/x11.h"

X11Session x11;

namespace {

int lastError;
// The MIT-SHM extension's request number (0 without it), so that its
// PutImage is known among failed requests.
int shmMajorOpcode;
bool drawingErrorReported;

// Request numbers of the core protocol and of MIT-SHM (X11/Xproto.h's
// names; that header's types clash with the Windows ones here).
const int requestCreateGC = 55;
const int requestPolyFillRectangle = 70;
const int requestPutImage = 72;
const int requestShmPutImage = 3;

// A request that draws into a window: the ones a presentation or a fill sends.
bool isDrawingRequest(const XErrorEvent* event) {
    if (event->request_code == requestPutImage ||
        event->request_code == requestPolyFillRectangle || event->request_code == requestCreateGC)
        return true;
    return shmMajorOpcode != 0 && event->request_code == shmMajorOpcode &&
           event->minor_code == requestShmPutImage;
}

// Most errors are looked at by the call that caused them (lastError). One on
// drawing comes later, when the request was not waited for: it is reported
// once, since the same refusal then comes on every tick. A window that has
// gone (BadWindow, BadDrawable) is not reported: its end is on its way and
// ends the program.
int recordError(Display* display, XErrorEvent* event) {
    lastError = event->error_code;
    if (isDrawingRequest(event) && event->error_code != BadWindow &&
        event->error_code != BadDrawable && !drawingErrorReported) {
        drawingErrorReported = true;
        char text[160] = "";
        XGetErrorText(display, event->error_code, text, sizeof text);
        fprintf(stderr,
                "mazesaver: the X server refused to draw into the window: %s (request %d.%d); "
                "the maze is not shown there (further refusals are not reported)\n",
                text, int(event->request_code), int(event->minor_code));
    }
    return 0;
}

// The server went away: the program ends as on a stop signal, with exit code
// 0. Xlib's handler must not return, and it may be called inside any call to
// the display: the windows' teardown runs from here.
int connectionLost(Display*) { platformEndWithoutDisplay(); }

struct FrameImage {
    XImage* image;
    XShmSegmentInfo shm;
    bool usesShm;
    Visual* visual;
    int depth;
    // The pixels of a part that goes out through XPutImage, converted there
    // row after row rather than into the screen-sized image (see x11Present).
    std::vector<char> copiedPart;
    // Bits of a pixel that are neither red, green nor blue but within the
    // depth: the alpha of a 32-bit visual, set so that the picture is opaque.
    unsigned long alphaBits;
    // A ShmPutImage the server may still be reading from the shared image:
    // the rectangle it reads (all of them since the last one known done),
    // and the request's serial, which its completion event carries.
    bool serverReading;
    int readLeft, readTop, readRight, readBottom;  // right and bottom exclusive
    unsigned long readSerial;
};

// The event a ShmPutImage sends once the server has read the image.
int shmCompletionType() { return XShmGetEventBase(x11.display) + ShmCompletion; }

// How long events on the connection may wait for a pass of the message
// loop that does not wait itself: a tick.
const uint64_t connectionLookMs = 5;

// Parts of a frame up to this many pixels go out through XPutImage, which
// copies them into the request at once, so the image may be written again
// straight away; larger ones through the shared memory, which spares the
// copy but must not be written again where the server is still reading it.
const int64_t copiedPutPixels = 65536;

// The alpha bits of a visual at a depth (none for the usual 24-bit visuals).
unsigned long alphaBitsOf(const Visual* visual, int depth) {
    if (visual->c_class != TrueColor && visual->c_class != DirectColor) return 0;
    unsigned long inDepth = depth >= int(sizeof(unsigned long) * 8) ? ~0ul : (1ul << depth) - 1;
    return inDepth & ~(visual->red_mask | visual->green_mask | visual->blue_mask);
}

void destroyFrameImage(FrameImage* frame) {
    if (!frame) return;
    if (frame->usesShm) {
        XShmDetach(x11.display, &frame->shm);
        XSync(x11.display, False);
        frame->image->data = nullptr;
        XDestroyImage(frame->image);
        shmdt(frame->shm.shmaddr);
    } else if (frame->image) {
        XDestroyImage(frame->image);  // frees the data too
    }
    delete frame;
}

FrameImage* makeFrameImage(int width, int height, Visual* visual, int depth) {
    FrameImage* frame = new FrameImage();
    frame->visual = visual;
    frame->depth = depth;
    frame->alphaBits = alphaBitsOf(visual, depth);
    if (x11.shmAvailable) {
        frame->image = XShmCreateImage(x11.display, visual, unsigned(depth), ZPixmap, nullptr,
                                       &frame->shm, unsigned(width), unsigned(height));
        if (frame->image) {
            frame->shm.shmid = shmget(IPC_PRIVATE, size_t(frame->image->bytes_per_line) * size_t(height),
                                      IPC_CREAT | 0600);
            if (frame->shm.shmid >= 0) {
                frame->shm.shmaddr = static_cast<char*>(shmat(frame->shm.shmid, nullptr, 0));
                // Marked for removal at once, before the server is asked to
                // attach it: from here on it goes when both sides let go,
                // even when the server dies or this process is killed while
                // waiting for the answer. (Linux lets the server attach a
                // segment so marked while this process holds it.)
                shmctl(frame->shm.shmid, IPC_RMID, nullptr);
                frame->shm.readOnly = False;
                bool attached = false;
                if (frame->shm.shmaddr != reinterpret_cast<char*>(-1)) {
                    frame->image->data = frame->shm.shmaddr;
                    lastError = 0;
                    XShmAttach(x11.display, &frame->shm);
                    XSync(x11.display, False);
                    attached = lastError == 0;
                }
                if (attached) {
                    frame->usesShm = true;
                    return frame;
                }
                if (frame->shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(frame->shm.shmaddr);
            }
            frame->image->data = nullptr;
            XDestroyImage(frame->image);
            frame->image = nullptr;
        }
        // A remote server, for one, cannot share memory: do without.
        x11.shmAvailable = false;
    }
    frame->image = XCreateImage(x11.display, visual, unsigned(depth), ZPixmap, 0, nullptr,
                                unsigned(width), unsigned(height), 32, 0);
    if (frame->image) {
        frame->image->data =
            static_cast<char*>(calloc(size_t(frame->image->bytes_per_line), size_t(height)));
        if (!frame->image->data) {
            XDestroyImage(frame->image);
            frame->image = nullptr;
        }
    }
    if (!frame->image) {
        delete frame;
        return nullptr;
    }
    return frame;
}

// This backend's record of a window.
struct X11Window {
    Window id;
    Window parent;       // native parent of a child window
    FrameImage* image;   // image used for presentation
    // The window's own visual and depth, and a GC made for it on first use:
    // another program's window may have a depth other than the screen's (a
    // 32-bit window with alpha) or lie on another screen, where the default
    // screen's GC cannot draw.
    Visual* visual;
    int depth;
    GC gc;
};

GC windowGC(X11Window* native) {
    if (!native->gc) native->gc = XCreateGC(x11.display, native->id, 0, nullptr);
    return native->gc;
}

X11Window* nativeOf(const PlatformWindow* window) {
    return static_cast<X11Window*>(window->native);
}

// Every part of the shared image the server still reads has been read: no
// wait is needed before writing it again. Events of other images, and
// earlier requests' completions, leave the image as it is.
void shmCompleted(const XEvent* event) {
    const XShmCompletionEvent* done = reinterpret_cast<const XShmCompletionEvent*>(event);
    for (PlatformWindow* window : platform.windows) {
        if (!window->native) continue;
        FrameImage* frame = nativeOf(window)->image;
        if (frame && frame->usesShm && frame->serverReading && frame->shm.shmseg == done->shmseg &&
            done->serial >= frame->readSerial)
            frame->serverReading = false;
    }
}

// Before a part of the shared image is written: when the server may still
// read that part, its completion is looked for among what has arrived, and
// if it is not there the server is waited for (a round trip, rare: only
// when large parts follow each other within a refresh).
void waitUntilRead(FrameImage* frame, int left, int top, int right, int bottom) {
    if (!frame->serverReading || left >= frame->readRight || right <= frame->readLeft ||
        top >= frame->readBottom || bottom <= frame->readTop)
        return;
    XEvent event;
    while (frame->serverReading && XCheckTypedEvent(x11.display, shmCompletionType(), &event))
        shmCompleted(&event);
    if (!frame->serverReading) return;
    XSync(x11.display, False);
    frame->serverReading = false;
}

// The X window of a live window of ours (None once it is destroyed).
Window xid(const PlatformWindow* window) {
    return window->native ? nativeOf(window)->id : None;
}

PlatformWindow* windowFor(Window xWindow) {
    for (PlatformWindow* window : platform.windows)
        if (window->alive && xid(window) == xWindow) return window;
    return nullptr;
}

const unsigned pointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

// Takes whatever part of the full-screen grab is not held yet. Another
// client may hold the keyboard or the pointer (a menu that is open, a key
// still down in the program that started us, another locker): then the
// grab is tried again on every pass of the event wait, for as long as the
// saver runs. Meanwhile the saver keeps the input focus, so that the keys
// come to it the moment the other grab ends, never to the window that had
// the focus before.
void retakeGrab() {
    if (x11.grabWindow == None) return;
    if (!x11.keyboardGrabbed) {
        x11.keyboardGrabbed = XGrabKeyboard(x11.display, x11.grabWindow, True, GrabModeAsync,
                                            GrabModeAsync, CurrentTime) == GrabSuccess;
        Window dialog = x11DialogWindow();
        Window focus = None;
        int revert;
        XGetInputFocus(x11.display, &focus, &revert);
        Window wanted = dialog != None ? dialog : x11.grabWindow;
        if (focus != wanted) {
            lastError = 0;
            XSetInputFocus(x11.display, wanted, RevertToParent, CurrentTime);
        }
    }
    if (!x11.pointerGrabbed)
        x11.pointerGrabbed =
            XGrabPointer(x11.display, x11.grabWindow, True, pointerEvents, GrabModeAsync,
                         GrabModeAsync, None, x11.cursorHidden ? x11.blankCursor : None,
                         CurrentTime) == GrabSuccess;
    x11.nextGrabTry = platformClock() + 50;
}

bool grabIncomplete() {
    return x11.grabWindow != None && !(x11.keyboardGrabbed && x11.pointerGrabbed);
}

void grabInput(PlatformWindow* window) {
    window->inputGrabbed = true;
    if (x11.grabWindow == None) {
        x11.grabWindow = xid(window);
        x11.keyboardGrabbed = x11.pointerGrabbed = false;
    }
    retakeGrab();
}

void releaseGrab(PlatformWindow* window) {
    window->inputGrabbed = false;
    if (x11.grabWindow != xid(window)) return;
    if (x11.pointerGrabbed) XUngrabPointer(x11.display, CurrentTime);
    if (x11.keyboardGrabbed) XUngrabKeyboard(x11.display, CurrentTime);
    x11.grabWindow = None;
    x11.keyboardGrabbed = x11.pointerGrabbed = false;
    // Another topmost window of ours that is still there takes it over.
    for (PlatformWindow* other : platform.windows) {
        if (other != window && other->alive && other->inputGrabbed && xid(other)) {
            x11.grabWindow = xid(other);
            retakeGrab();
            break;
        }
    }
}

// Topmost windows stay above every other window: whenever another client's
// window is mapped or restacked, ours are raised again, and an open message
// box of ours above them.
bool isOurs(Window window) {
    if (window == x11DialogWindow() || window == x11.claimWindow) return true;
    for (PlatformWindow* record : platform.windows)
        if (record->alive && xid(record) == window) return true;
    return false;
}

void raiseTopmost() {
    bool raised = false;
    for (PlatformWindow* window : platform.windows) {
        if (!window->alive || !xid(window) || !window->topmost) continue;
        XRaiseWindow(x11.display, xid(window));
        raised = true;
    }
    if (!raised) return;
    Window dialog = x11DialogWindow();
    if (dialog != None) XRaiseWindow(x11.display, dialog);
    XFlush(x11.display);
}

void watchRoot() {
    if (x11.watchingRoot) return;
    XWindowAttributes attributes;
    XGetWindowAttributes(x11.display, x11.root, &attributes);
    XSelectInput(x11.display, x11.root, attributes.your_event_mask | SubstructureNotifyMask);
    x11.watchingRoot = true;
}

void rootEvent(XEvent* event) {
    Window subject = None;
    switch (event->type) {
    case MapNotify: subject = event->xmap.window; break;
    case ConfigureNotify: subject = event->xconfigure.window; break;
    case CirculateNotify:
        if (event->xcirculate.place == PlaceOnTop) subject = event->xcirculate.window;
        break;
    default: return;
    }
    if (subject == None || isOurs(subject)) return;
    raiseTopmost();
}

WPARAM keyCode(XKeyEvent* event) {
    KeySym symbol = XLookupKeysym(event, 0);
    if (symbol >= XK_a && symbol <= XK_z) return WPARAM(symbol - XK_a + 'A');
    if (symbol >= XK_0 && symbol <= XK_9) return WPARAM(symbol);
    switch (symbol) {
    case XK_Return: return 0x0D;
    case XK_Escape: return 0x1B;
    case XK_space: return 0x20;
    case XK_Tab: return 0x09;
    case XK_BackSpace: return 0x08;
    default: return WPARAM(event->keycode);
    }
}

void translateEvent(XEvent* event) {
    if (x11DialogEvent(event)) return;
    if (event->xany.window == x11.root) {
        rootEvent(event);
        // The display mode may draw into the root window itself: then its
        // exposures and size changes are that window's too.
        if (!windowFor(x11.root)) return;
    }
    PlatformWindow* window = windowFor(event->xany.window);
    if (!window) return;
    HWND handle = window->handle;
    switch (event->type) {
    case Expose: {
        // Each rectangle the server lists joins the area to paint again.
        RECT area = {event->xexpose.x, event->xexpose.y, event->xexpose.x + event->xexpose.width,
                     event->xexpose.y + event->xexpose.height};
        platformInvalidate(window, &area, true);
        break;
    }
    case KeyPress:
        queueMessage(handle, (event->xkey.state & Mod1Mask) ? WM_SYSKEYDOWN : WM_KEYDOWN,
                     keyCode(&event->xkey), 1);
        break;
    case KeyRelease:
        queueMessage(handle, (event->xkey.state & Mod1Mask) ? WM_SYSKEYUP : WM_KEYUP,
                     keyCode(&event->xkey), 1);
        break;
    case ButtonPress:
    case ButtonRelease: {
        bool down = event->type == ButtonPress;
        LPARAM where = MAKELPARAM(event->xbutton.x, event->xbutton.y);
        switch (event->xbutton.button) {
        case Button1: queueMessage(handle, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0, where); break;
        case Button2: queueMessage(handle, down ? WM_MBUTTONDOWN : WM_MBUTTONUP, 0, where); break;
        case Button3: queueMessage(handle, down ? WM_RBUTTONDOWN : WM_RBUTTONUP, 0, where); break;
        case Button4:
        case Button5:
            if (down)
                queueMessage(handle, WM_MOUSEWHEEL,
                             WPARAM(uint32_t(event->xbutton.button == Button4 ? 120 : -120) << 16),
                             where);
            break;
        }
        break;
    }
    case MotionNotify:
        queueMessage(handle, WM_MOUSEMOVE, 0, MAKELPARAM(event->xmotion.x, event->xmotion.y));
        break;
    case DestroyNotify:
        // Destroyed by the server, not by us: the parent window went.
        if (event->xdestroywindow.window == xid(window)) platformWindowGone(window);
        break;
    case ConfigureNotify:
        // Only another program's window changes size under us; the image
        // kept for presenting is made again at the new size.
        if (window->attached && event->xconfigure.window == xid(window) &&
            (event->xconfigure.width != window->width ||
             event->xconfigure.height != window->height)) {
            destroyFrameImage(nativeOf(window)->image);
            nativeOf(window)->image = nullptr;
            platformForeignResized(window, event->xconfigure.width, event->xconfigure.height);
        }
        break;
    }
}

// The screen position of the primary monitor's top-left corner: screen
// coordinates of the Windows calls count from there, as on Windows.
int originX, originY;

void addMonitor(std::vector<PlatformMonitor>* list, int x, int y, int width, int height,
                bool primary) {
    if (width <= 0 || height <= 0) return;
    RECT rect = {x, y, x + width, y + height};
    // Outputs that mirror one another show one picture: one monitor.
    for (PlatformMonitor& known : *list) {
        if (known.rect.left == rect.left && known.rect.top == rect.top &&
            known.rect.right == rect.right && known.rect.bottom == rect.bottom) {
            known.primary = known.primary || primary;
            return;
        }
    }
    list->push_back(PlatformMonitor{rect, primary});
}

// RandR 1.5 monitors: what desktops treat as monitors, including any that
// were defined by hand on part of an output.
void randrMonitors(std::vector<PlatformMonitor>* list) {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(x11.display, x11.root, True, &count);
    if (!monitors) return;
    for (int i = 0; i < count; ++i)
        addMonitor(list, monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height,
                   monitors[i].primary != 0);
    XRRFreeMonitors(monitors);
}

// The CRTCs of the connected outputs, for servers before RandR 1.5.
void randrCrtcs(std::vector<PlatformMonitor>* list) {
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(x11.display, x11.root);
    if (!resources) return;
    RROutput primary = XRRGetOutputPrimary(x11.display, x11.root);
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(x11.display, resources, resources->outputs[i]);
        if (output && output->connection == RR_Connected && output->crtc) {
            XRRCrtcInfo* crtc = XRRGetCrtcInfo(x11.display, resources, output->crtc);
            if (crtc)
                addMonitor(list, crtc->x, crtc->y, int(crtc->width), int(crtc->height),
                           resources->outputs[i] == primary);
            if (crtc) XRRFreeCrtcInfo(crtc);
        }
        if (output) XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
}

// Xinerama heads; the first is the primary.
void xineramaHeads(std::vector<PlatformMonitor>* list) {
    int eventBase, errorBase;
    if (!XineramaQueryExtension(x11.display, &eventBase, &errorBase) || !XineramaIsActive(x11.display))
        return;
    int count = 0;
    XineramaScreenInfo* heads = XineramaQueryScreens(x11.display, &count);
    if (!heads) return;
    for (int i = 0; i < count; ++i)
        addMonitor(list, heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height, i == 0);
    XFree(heads);
}

// The monitors in X screen coordinates, primary first.
std::vector<PlatformMonitor> screenMonitors() {
    std::vector<PlatformMonitor> list;
    int eventBase, errorBase, major = 0, minor = 0;
    if (XRRQueryExtension(x11.display, &eventBase, &errorBase) &&
        XRRQueryVersion(x11.display, &major, &minor)) {
        if (major > 1 || (major == 1 && minor >= 5)) randrMonitors(&list);
        if (list.empty()) randrCrtcs(&list);
    }
    // A server made of several X screens joined by Xinerama describes only
    // its first screen through RandR: the heads are the monitors then.
    std::vector<PlatformMonitor> heads;
    xineramaHeads(&heads);
    if (heads.size() > list.size()) list = heads;
    if (list.empty())
        addMonitor(&list, 0, 0, DisplayWidth(x11.display, x11.screen),
                   DisplayHeight(x11.display, x11.screen), true);
    // Primary first (the first listed when none is marked), the others in
    // the server's order.
    auto primary = std::find_if(list.begin(), list.end(),
                                [](const PlatformMonitor& m) { return m.primary; });
    if (primary == list.end()) primary = list.begin();
    primary->primary = true;
    std::rotate(list.begin(), primary, primary + 1);
    for (size_t i = 1; i < list.size(); ++i) list[i].primary = false;
    return list;
}

unsigned long pixelFor(Visual* visual, int red, int green, int blue) {
    if (visual->c_class != TrueColor) return (red | green | blue) ? WhitePixel(x11.display, x11.screen)
                                                                 : BlackPixel(x11.display, x11.screen);
    auto place = [](unsigned long mask, int value) -> unsigned long {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        unsigned long top = mask >> shift;
        return ((unsigned long)(value) * top / 255u) << shift;
    };
    return place(visual->red_mask, red) | place(visual->green_mask, green) |
           place(visual->blue_mask, blue);
}

}  // namespace

// Presentations held for their time. The SYNC extension's Await makes the
// server hold every further request of ours until its SERVERTIME counter
// (its clock in milliseconds) reaches a value: an Await before each
// presentation of a batch handed over at once has the server show each in
// its own refresh, while the process sleeps through them.
namespace {

XSyncCounter serverTimeCounter;  // None: no SYNC, nothing is held
int64_t serverClockOffset;       // the server's clock minus ours, in ms
uint64_t serverClockReadAt;      // our clock when that was read
uint64_t lastAwaitAt;            // our clock's time of the last Await sent
// A server on another machine keeps its own time: its clock is read again
// this often, which costs one round trip.
const uint64_t serverClockLookMs = 10000;
// The most refreshes one batch may hold (the host holds fewer: see
// presentationsHeldMs).
const int heldPresentations = 16;

// The server's clock against ours: the value of SERVERTIME set against the
// middle of our readings before and after asking for it.
bool readServerClock() {
    XSyncValue value;
    const uint64_t before = platformMonotonicClock();
    if (!XSyncQueryCounter(x11.display, serverTimeCounter, &value)) return false;
    const uint64_t after = platformMonotonicClock();
    const int64_t server = int64_t((uint64_t(uint32_t(XSyncValueHigh32(value))) << 32) |
                                   uint64_t(XSyncValueLow32(value)));
    serverClockOffset = server - int64_t((before + after) / 2);
    serverClockReadAt = after;
    return true;
}

void findServerClock() {
    serverTimeCounter = None;
    lastAwaitAt = 0;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (getenv("MAZESAVER_NO_SYNC") || !XSyncQueryExtension(x11.display, &eventBase, &errorBase) ||
        !XSyncInitialize(x11.display, &major, &minor))
        return;
    int count = 0;
    XSyncSystemCounter* counters = XSyncListSystemCounters(x11.display, &count);
    for (int i = 0; i < count; ++i)
        if (counters[i].name && strcmp(counters[i].name, "SERVERTIME") == 0)
            serverTimeCounter = counters[i].counter;
    if (counters) XSyncFreeSystemCounterList(counters);
    if (serverTimeCounter != None && !readServerClock()) serverTimeCounter = None;
}

int x11PresentationsAhead() { return serverTimeCounter != None ? heldPresentations : 1; }

void x11PresentAt(PlatformWindow*, uint64_t at) {
    if (serverTimeCounter == None || at <= lastAwaitAt) return;
    const uint64_t now = platformMonotonicClock();
    // Only once what was held before has gone: a round trip now would wait
    // for it.
    if (now >= lastAwaitAt && now - serverClockReadAt >= serverClockLookMs) readServerClock();
    const int64_t serverAt = int64_t(at) + serverClockOffset;
    XSyncWaitCondition condition = {};
    condition.trigger.counter = serverTimeCounter;
    condition.trigger.value_type = XSyncAbsolute;
    XSyncIntsToValue(&condition.trigger.wait_value, unsigned(uint64_t(serverAt) & 0xFFFFFFFFu),
                     int(serverAt >> 32));
    condition.trigger.test_type = XSyncPositiveComparison;
    // No CounterNotify when it is reached: a threshold no difference meets,
    // so the server has nothing to tell and the process sleeps on.
    XSyncIntsToValue(&condition.event_threshold, 0xFFFFFFFFu, 0x7FFFFFFF);
    XSyncAwait(x11.display, &condition, 1);
    lastAwaitAt = at;
}

}  // namespace

bool x11Open() {
    if (x11.display) return true;
    const char* name = getenv("DISPLAY");
    if (!name || !*name) return false;
    x11.display = XOpenDisplay(nullptr);
    if (!x11.display) return false;
    XSetErrorHandler(recordError);
    XSetIOErrorHandler(connectionLost);
    x11.screen = DefaultScreen(x11.display);
    x11.root = RootWindow(x11.display, x11.screen);
    x11.classAtom = XInternAtom(x11.display, "_MAZESAVER_CLASS", False);
    x11.utf8Atom = XInternAtom(x11.display, "UTF8_STRING", False);
    x11.netNameAtom = XInternAtom(x11.display, "_NET_WM_NAME", False);
    x11.shmAvailable = XShmQueryExtension(x11.display) && !getenv("MAZESAVER_NO_SHM");
    int shmEvent = 0, shmError = 0;
    if (!XQueryExtension(x11.display, "MIT-SHM", &shmMajorOpcode, &shmEvent, &shmError))
        shmMajorOpcode = 0;
    static char empty[8] = {0};
    Pixmap nothing = XCreateBitmapFromData(x11.display, x11.root, empty, 8, 8);
    XColor black = {};
    x11.blankCursor = XCreatePixmapCursor(x11.display, nothing, nothing, &black, &black, 0, 0);
    XFreePixmap(x11.display, nothing);
    std::vector<PlatformMonitor> monitors = screenMonitors();
    originX = monitors[0].rect.left;
    originY = monitors[0].rect.top;
    findServerClock();
    return true;
}

bool x11CreateWindow(PlatformWindow* window) {
    window->native = new X11Window();
    Window parent = x11.root;
    if (window->child) {
        if (PlatformWindow* own = findLiveWindow(window->parent)) {
            parent = xid(own);
        } else {
            parent = Window(reinterpret_cast<uintptr_t>(window->parent));
            XWindowAttributes attributes;
            lastError = 0;
            if (!XGetWindowAttributes(x11.display, parent, &attributes) || lastError) {
                x11DestroyWindow(window);
                return false;
            }
        }
    }
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = BlackPixel(x11.display, x11.screen);
    attributes.override_redirect = window->placedByUs ? True : False;
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
    attributes.cursor = x11.cursorHidden ? x11.blankCursor : None;
    unsigned width = unsigned(window->width > 0 ? window->width : 1);
    unsigned height = unsigned(window->height > 0 ? window->height : 1);
    // Top-level positions are screen coordinates, counted from the primary
    // monitor's corner.
    int x = window->x, y = window->y;
    if (parent == x11.root) {
        x += originX;
        y += originY;
    }
    lastError = 0;
    Window created = XCreateWindow(
        x11.display, parent, x, y, width, height, 0, CopyFromParent, InputOutput,
        CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask | CWCursor, &attributes);
    XSync(x11.display, False);
    if (!created || lastError) {
        x11DestroyWindow(window);
        return false;
    }
    nativeOf(window)->id = created;
    nativeOf(window)->parent = parent;
    // A child takes its parent's visual and depth, which for a preview
    // inside another program's window need not be the screen's.
    XWindowAttributes made;
    bool known = XGetWindowAttributes(x11.display, created, &made);
    nativeOf(window)->visual = known ? made.visual : DefaultVisual(x11.display, x11.screen);
    nativeOf(window)->depth = known ? made.depth : DefaultDepth(x11.display, x11.screen);
    XStoreName(x11.display, xid(window), window->title.c_str());
    XClassHint hint;
    hint.res_name = const_cast<char*>("mazesaver");
    hint.res_class = const_cast<char*>("Mazesaver");
    XSetClassHint(x11.display, xid(window), &hint);
    if (!window->child) {
        // Lets other processes find a running saver of this class.
        XChangeProperty(x11.display, xid(window), x11.classAtom, XA_STRING, 8,
                        PropModeReplace,
                        reinterpret_cast<const unsigned char*>(window->className.c_str()),
                        int(window->className.size()));
    }
    if (window->visible) {
        XMapRaised(x11.display, xid(window));
        XSync(x11.display, False);
        if (window->holdsInput) {
            watchRoot();
            grabInput(window);
        }
    }
    XFlush(x11.display);
    return true;
}

void x11DestroyWindow(PlatformWindow* window) {
    if (window->inputGrabbed) releaseGrab(window);
    X11Window* native = nativeOf(window);
    if (!native) return;
    destroyFrameImage(native->image);
    native->image = nullptr;
    if (native->gc) XFreeGC(x11.display, native->gc);
    native->gc = nullptr;
    if (!window->nativeGone && native->id) {
        lastError = 0;
        // Another program's window stays; only our interest in it ends.
        if (window->attached)
            XSelectInput(x11.display, xid(window), NoEventMask);
        else
            XDestroyWindow(x11.display, xid(window));
    }
    XSync(x11.display, False);
    delete native;
    window->native = nullptr;
}

bool x11ForeignRect(HWND handle, RECT* rect) {
    uintptr_t id = reinterpret_cast<uintptr_t>(handle);
    if (!x11.display || id == 0 || id > 0xFFFFFFFFu) return false;
    Window window = Window(id);
    XWindowAttributes attributes;
    lastError = 0;
    if (!XGetWindowAttributes(x11.display, window, &attributes) || lastError) return false;
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(x11.display, window, x11.root, 0, 0, &rootX, &rootY, &child);
    if (lastError) return false;
    rect->left = rootX - attributes.border_width - originX;
    rect->top = rootY - attributes.border_width - originY;
    rect->right = rect->left + attributes.width + 2 * attributes.border_width;
    rect->bottom = rect->top + attributes.height + 2 * attributes.border_width;
    return true;
}

namespace {

HWND findClassWindow(const char* className) {
    Window rootReturn, parentReturn;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x11.display, x11.root, &rootReturn, &parentReturn, &children, &count))
        return nullptr;
    HWND found = nullptr;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        lastError = 0;
        if (XGetWindowProperty(x11.display, children[i], x11.classAtom, 0, 64, False, XA_STRING,
                               &type, &format, &items, &after, &data) == Success &&
            !lastError && data && type == XA_STRING && format == 8) {
            std::string name(reinterpret_cast<char*>(data), items);
            XWindowAttributes attributes;
            if (strcasecmp(name.c_str(), className) == 0 &&
                XGetWindowAttributes(x11.display, children[i], &attributes) &&
                attributes.map_state != IsUnmapped)
                found = reinterpret_cast<HWND>(uintptr_t(children[i]));
        }
        if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

// Looking for a running saver and claiming the class for this process are
// one step on the server: two savers started at the same moment would
// otherwise both find nothing and both open a window. Under a server grab
// the class's selection is looked at and, when nobody owns it, taken; the
// claim lasts until this process has a top-level window of its own (see
// x11SettleClaim) or ends.
HWND x11FindTopLevel(const char* className) {
    std::string lower = className;
    for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
    Atom selection = XInternAtom(x11.display, ("_MAZESAVER_INSTANCE_" + lower).c_str(), False);
    XGrabServer(x11.display);
    HWND found = findClassWindow(className);
    if (!found) {
        Window owner = XGetSelectionOwner(x11.display, selection);
        if (owner != None && owner != x11.claimWindow) {
            found = reinterpret_cast<HWND>(uintptr_t(owner));
        } else if (owner == None) {
            if (x11.claimWindow == None) {
                XSetWindowAttributes attributes = {};
                attributes.override_redirect = True;
                x11.claimWindow = XCreateWindow(x11.display, x11.root, -1, -1, 1, 1, 0, 0,
                                                InputOnly, CopyFromParent, CWOverrideRedirect,
                                                &attributes);
            }
            XSetSelectionOwner(x11.display, selection, x11.claimWindow, CurrentTime);
            x11.instanceAtom = selection;
        }
    }
    XUngrabServer(x11.display);
    XSync(x11.display, False);
    return found;
}

void x11SettleClaim() {
    if (!x11.display || x11.claimWindow == None) return;
    for (PlatformWindow* window : platform.windows)
        if (window->alive && !window->child) return;
    // No saver window came of it (configure, change password, preview, or
    // the saver has closed): others may start one now.
    XDestroyWindow(x11.display, x11.claimWindow);
    x11.claimWindow = None;
    x11.instanceAtom = None;
    XFlush(x11.display);
}

HWND x11Foreground() {
    Window focus = None;
    int revert;
    XGetInputFocus(x11.display, &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == x11.root) return nullptr;
    for (PlatformWindow* window : platform.windows)
        if (window->alive && xid(window) == focus) return window->handle;
    return reinterpret_cast<HWND>(uintptr_t(focus));
}

bool x11GetCursor(POINT* point) {
    Window rootReturn, child;
    int rootX = 0, rootY = 0, x, y;
    unsigned mask;
    bool ok = XQueryPointer(x11.display, x11.root, &rootReturn, &child, &rootX, &rootY, &x, &y,
                            &mask);
    point->x = rootX - originX;
    point->y = rootY - originY;
    return ok;
}

bool x11SetCursor(int x, int y) {
    XWarpPointer(x11.display, None, x11.root, 0, 0, 0, 0, x + originX, y + originY);
    XFlush(x11.display);
    return true;
}

void x11SetCursorVisible(bool visible) {
    x11.cursorHidden = !visible;
    Cursor cursor = visible ? None : x11.blankCursor;
    for (PlatformWindow* window : platform.windows) {
        if (!window->alive || !xid(window)) continue;
        XDefineCursor(x11.display, xid(window), cursor);
        if (window->inputGrabbed && x11.pointerGrabbed && xid(window) == x11.grabWindow)
            XChangeActivePointerGrab(x11.display, pointerEvents, cursor, CurrentTime);
    }
    XFlush(x11.display);
}

void x11ScreenSize(int* width, int* height) {
    // The primary monitor's size, as on Windows.
    std::vector<PlatformMonitor> monitors = screenMonitors();
    *width = monitors[0].rect.right - monitors[0].rect.left;
    *height = monitors[0].rect.bottom - monitors[0].rect.top;
}

std::vector<PlatformMonitor> x11Monitors() {
    std::vector<PlatformMonitor> monitors = screenMonitors();
    for (PlatformMonitor& monitor : monitors) {
        monitor.rect.left -= originX;
        monitor.rect.right -= originX;
        monitor.rect.top -= originY;
        monitor.rect.bottom -= originY;
    }
    return monitors;
}

void x11Present(PlatformWindow* window, const DibCopy& copy) {
    X11Window* native = nativeOf(window);
    FrameImage* frame = native->image;
    if (!frame) {
        frame = makeFrameImage(window->width, window->height, native->visual, native->depth);
        if (!frame) return;
        native->image = frame;
    }
    Visual* visual = frame->visual;
    const int64_t pixels = int64_t(copy.width) * copy.height;
    const bool shared = frame->usesShm && pixels > copiedPutPixels;
    // A part small enough to be copied into the request is converted into
    // an image of its own size: its rows lie one after the other, where in
    // the screen-sized image each row is a page of memory apart (a
    // translation miss per row, on both sides of the conversion and again
    // in Xlib's copy), and it never has to wait for the server to finish
    // reading a shared part that overlaps it.
    XImage* image = frame->image;
    int left = copy.destX, top = copy.destY;
    if (pixels <= copiedPutPixels) {
        image = XCreateImage(x11.display, visual, unsigned(frame->depth), ZPixmap, 0, nullptr,
                             unsigned(copy.width), unsigned(copy.height), 32, 0);
        if (!image) return;
        const size_t bytes = size_t(image->bytes_per_line) * size_t(copy.height);
        if (frame->copiedPart.size() < bytes) frame->copiedPart.resize(bytes);
        image->data = frame->copiedPart.data();
        left = top = 0;
    } else if (shared) {
        waitUntilRead(frame, copy.destX, copy.destY, copy.destX + copy.width, copy.destY + copy.height);
    }
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                        image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                        image->blue_mask == 0xFF &&
                        (frame->alphaBits == 0 || frame->alphaBits == 0xFF000000ul);
    const uint8_t alpha = frame->alphaBits ? 0xFF : 0;
    for (int j = 0; j < copy.height; ++j) {
        const uint8_t* source = copy.first + copy.rowStep * j;
        const int y = top + j;
        if (direct) {
            uint8_t* target = reinterpret_cast<uint8_t*>(image->data) +
                              size_t(y) * size_t(image->bytes_per_line) + size_t(left) * 4u;
            for (int i = 0; i < copy.width; ++i) {
                target[4 * i] = source[3 * i];
                target[4 * i + 1] = source[3 * i + 1];
                target[4 * i + 2] = source[3 * i + 2];
                target[4 * i + 3] = alpha;
            }
        } else {
            for (int i = 0; i < copy.width; ++i)
                XPutPixel(image, left + i, y,
                          pixelFor(visual, source[3 * i + 2], source[3 * i + 1], source[3 * i]) |
                              frame->alphaBits);
        }
    }
    GC gc = windowGC(native);
    // Nothing is flushed here and nothing waits for the server: the parts
    // of a presentation go out together when the message loop next waits
    // (x11WaitEvents flushes before it sleeps).
    if (shared) {
        const int right = copy.destX + copy.width, bottom = copy.destY + copy.height;
        if (frame->serverReading) {
            frame->readLeft = std::min(frame->readLeft, copy.destX);
            frame->readTop = std::min(frame->readTop, copy.destY);
            frame->readRight = std::max(frame->readRight, right);
            frame->readBottom = std::max(frame->readBottom, bottom);
        } else {
            frame->readLeft = copy.destX;
            frame->readTop = copy.destY;
            frame->readRight = right;
            frame->readBottom = bottom;
        }
        frame->serverReading = true;
        frame->readSerial = NextRequest(x11.display);
        XShmPutImage(x11.display, xid(window), gc, image, copy.destX, copy.destY, copy.destX,
                     copy.destY, unsigned(copy.width), unsigned(copy.height), True);
    } else {
        XPutImage(x11.display, xid(window), gc, image, left, top, copy.destX, copy.destY,
                  unsigned(copy.width), unsigned(copy.height));
        if (image != frame->image) {
            image->data = nullptr;  // the frame's buffer, kept for the next part
            XDestroyImage(image);
        }
    }
}

void x11Fill(PlatformWindow* window, const RECT& rect, int red, int green, int blue) {
    X11Window* native = nativeOf(window);
    GC gc = windowGC(native);
    XSetForeground(x11.display, gc,
                   pixelFor(native->visual, red, green, blue) |
                       alphaBitsOf(native->visual, native->depth));
    XFillRectangle(x11.display, xid(window), gc, rect.left, rect.top,
                   unsigned(rect.right - rect.left), unsigned(rect.bottom - rect.top));
    XFlush(x11.display);
}

// Takes the events Xlib holds already, without reading the connection.
static void translateQueuedEvents() {
    while (XEventsQueued(x11.display, QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(x11.display, &event);
        if (event.type == shmCompletionType())
            shmCompleted(&event);
        else
            translateEvent(&event);
    }
}

void x11WaitEvents(int timeoutMs) {
    if (!x11.display) return;
    // While part of the grab is missing, the wait is cut short to try again.
    if (grabIncomplete()) {
        uint64_t now = platformClock();
        int untilRetry = x11.nextGrabTry > now ? int(x11.nextGrabTry - now) : 0;
        if (timeoutMs < 0 || timeoutMs > untilRetry) timeoutMs = untilRetry;
    }
    // Before sleeping, what was drawn goes out (everything presented since
    // the last wait, in one write), and the events xcb may have read
    // meanwhile (while writing, or waiting for a reply) are looked for:
    // they are no longer on the connection, so poll would not wake for
    // them. That costs one read when none are queued. After poll, the
    // connection is read only when it is readable. A broken connection
    // ends the program through the I/O error handler.
    if (XEventsQueued(x11.display, QueuedAfterFlush) == 0 && timeoutMs != 0) {
        // The stop-signal pipe wakes the wait too (platform/signals.h).
        struct pollfd sources[2] = {{ConnectionNumber(x11.display), POLLIN, 0},
                                    {platformStopFd(), POLLIN, 0}};
        if (poll(sources, sources[1].fd >= 0 ? 2 : 1, timeoutMs) > 0 && sources[0].revents)
            XEventsQueued(x11.display, QueuedAfterReading);
    }
    x11.connectionReadAt = platformClock();
    translateQueuedEvents();
    if (grabIncomplete() && platformClock() >= x11.nextGrabTry) {
        retakeGrab();
        XFlush(x11.display);
    }
}

// On every pass of the message loop: the events at hand, and what has
// arrived on the connection (a look with poll, a read only when something
// is there) unless a wait read it less than a tick ago. So input comes
// before a timer that is due even when the loop never waits, while the
// pass that handles a timer message right after a wait costs no system
// call.
static void x11ReadEvents() {
    if (!x11.display) return;
    const uint64_t now = platformClock();
    if (now >= x11.connectionReadAt + connectionLookMs) {
        struct pollfd source = {ConnectionNumber(x11.display), POLLIN, 0};
        if (poll(&source, 1, 0) > 0 && source.revents)
            XEventsQueued(x11.display, QueuedAfterReading);
        x11.connectionReadAt = now;
    }
    translateQueuedEvents();
}

bool x11AttachWindow(PlatformWindow* window, HWND foreign) {
    uintptr_t id = reinterpret_cast<uintptr_t>(foreign);
    if (!x11.display || id == 0 || id > 0x1FFFFFFFu) return false;
    // Asked for before the size is read, so a change or the window's end
    // after the reading is not missed. Input is the daemon's: none is asked
    // for (only one client may ask for button presses on a window anyway).
    lastError = 0;
    XSelectInput(x11.display, Window(id), StructureNotifyMask | ExposureMask);
    XWindowAttributes attributes;
    bool ok = XGetWindowAttributes(x11.display, Window(id), &attributes) && !lastError;
    XSync(x11.display, False);
    ok = ok && !lastError && attributes.c_class == InputOutput;
    if (!ok) {
        if (!lastError) XSelectInput(x11.display, Window(id), NoEventMask);
        XSync(x11.display, False);
        return false;
    }
    window->native =
        new X11Window{Window(id), Window(id), nullptr, attributes.visual, attributes.depth, nullptr};
    window->width = attributes.width;
    window->height = attributes.height;
    return true;
}

// The refresh rate of the primary monitor's mode (of the first monitor that
// has one when none is marked primary), from RandR; 0 when unknown.
static int x11RefreshRate() {
    int eventBase, errorBase;
    if (!x11.display || !XRRQueryExtension(x11.display, &eventBase, &errorBase)) return 0;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(x11.display, x11.root);
    if (!resources) return 0;
    RROutput primary = XRRGetOutputPrimary(x11.display, x11.root);
    double best = 0;
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(x11.display, resources, resources->outputs[i]);
        XRRCrtcInfo* crtc = output && output->connection == RR_Connected && output->crtc
                                ? XRRGetCrtcInfo(x11.display, resources, output->crtc)
                                : nullptr;
        double rate = 0;
        for (int m = 0; crtc && m < resources->nmode; ++m) {
            const XRRModeInfo& mode = resources->modes[m];
            if (mode.id == crtc->mode && mode.hTotal && mode.vTotal) {
                double lines = double(mode.vTotal);
                if (mode.modeFlags & RR_DoubleScan) lines *= 2;
                if (mode.modeFlags & RR_Interlace) lines /= 2;
                rate = double(mode.dotClock) / (double(mode.hTotal) * lines);
            }
        }
        if (crtc) XRRFreeCrtcInfo(crtc);
        if (output) XRRFreeOutputInfo(output);
        if (rate > 0 && (best == 0 || resources->outputs[i] == primary)) best = rate;
        if (rate > 0 && resources->outputs[i] == primary) break;
    }
    XRRFreeScreenResources(resources);
    return int(best + 0.5);
}

HWND x11RootHandle() { return reinterpret_cast<HWND>(uintptr_t(x11.root)); }

namespace {

void readEvents() {
    x11SettleClaim();
    x11ReadEvents();
}

bool waitEvents(int timeoutMs) {
    x11WaitEvents(timeoutMs);
    return true;
}

void cursorCounter(int count) {
    bool visible = count >= 0;
    if (visible == x11.cursorHidden) x11SetCursorVisible(visible);
}

void monitors(std::vector<PlatformMonitor>* list) { *list = x11Monitors(); }

int messageBox(const char* text, const char* caption, UINT type) {
    x11SettleClaim();
    return x11MessageBox(cp932ToUtf8(text), cp932ToUtf8(caption), type);
}


// The table, member by member.
PlatformBackend makeX11Backend() {
    PlatformBackend backend;
    backend.name = "x11";
    // Frames go to a window that keeps them; an exposure asks for a repaint
    // of the part it uncovered (WM_PAINT).
    backend.keepsWindowContents = true;
    backend.canGrab = true;
    backend.open = x11Open;
    backend.clock = platformMonotonicClock;
    backend.createWindow = x11CreateWindow;
    backend.attachWindow = x11AttachWindow;
    backend.destroyWindow = x11DestroyWindow;
    backend.readEvents = readEvents;
    backend.wait = waitEvents;
    backend.present = x11Present;
    backend.fill = x11Fill;
    backend.getCursor = x11GetCursor;
    backend.setCursor = x11SetCursor;
    backend.cursorCounter = cursorCounter;
    backend.screenSize = x11ScreenSize;
    backend.monitors = monitors;
    backend.messageBox = messageBox;
    backend.findTopLevel = x11FindTopLevel;
    backend.foreground = x11Foreground;
    backend.foreignRect = x11ForeignRect;
    backend.rootWindow = x11RootHandle;
    backend.refreshRate = x11RefreshRate;
    backend.presentationsAhead = x11PresentationsAhead;
    backend.presentAt = x11PresentAt;
    return backend;
}

}  // namespace

const PlatformBackend x11Backend = makeX11Backend();
