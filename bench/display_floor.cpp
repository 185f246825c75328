// maze-display-floor: what showing pictures at the display's pace costs on
// this machine when there is no maze to run. It opens a full-screen window
// on $DISPLAY and, once per display refresh, puts a 13 × 13 square of
// pixels into it (about one of the areas the saver sends while a maze is
// built), handed over as the saver hands over its presentations on X11:
// the pictures of the next 50 ms of refreshes at one wake-up, each after a
// SYNC Await on the server's clock, so that the server shows each in its
// own refresh (--held 1: one picture a wake-up, no Await). Run it under
// bench/saver-cpu.sh in place of the saver: what the saver costs above it
// is the saver's own work (ticks, drawing, converting pixels); what this
// costs is waking the processes once per picture, which no saver showing
// that many pictures avoids.
//
// Usage: maze-display-floor [--refresh HZ] [--held N] [--seconds N]
//   defaults: --refresh 60 (what the saver takes when the server tells no
//   rate), --held as the saver holds (1 + 50 ms of refreshes), and until
//   it is stopped; with --seconds it prints how many pictures it sent.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/sync.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/decimal.h"

namespace {

const char usage[] = "usage: maze-display-floor [--refresh HZ] [--held N] [--seconds N]\n";
const int squareSize = 13;

uint64_t clockMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

int badValue(const char* option, const char* wanted, const char* value) {
    fprintf(stderr, "maze-display-floor: %s wants %s, not '%s'\n", option, wanted, value);
    return 2;
}

// The server's SERVERTIME counter and its difference from our clock, or
// None where the server has no SYNC.
XSyncCounter findServerTime(Display* display, int64_t* offset) {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XSyncQueryExtension(display, &eventBase, &errorBase) ||
        !XSyncInitialize(display, &major, &minor))
        return None;
    XSyncCounter found = None;
    int count = 0;
    XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
    for (int i = 0; i < count; ++i)
        if (counters[i].name && strcmp(counters[i].name, "SERVERTIME") == 0) found = counters[i].counter;
    if (counters) XSyncFreeSystemCounterList(counters);
    XSyncValue value;
    const uint64_t before = clockMs();
    if (found == None || !XSyncQueryCounter(display, found, &value)) return None;
    const uint64_t after = clockMs();
    const int64_t server = int64_t((uint64_t(uint32_t(XSyncValueHigh32(value))) << 32) |
                                   uint64_t(XSyncValueLow32(value)));
    *offset = server - int64_t((before + after) / 2);
    return found;
}

// Everything the server sends after this request waits until its clock
// reads serverAt.
void awaitServerTime(Display* display, XSyncCounter counter, int64_t serverAt) {
    XSyncWaitCondition condition = {};
    condition.trigger.counter = counter;
    condition.trigger.value_type = XSyncAbsolute;
    XSyncIntsToValue(&condition.trigger.wait_value, unsigned(uint64_t(serverAt) & 0xFFFFFFFFu),
                     int(serverAt >> 32));
    condition.trigger.test_type = XSyncPositiveComparison;
    // A threshold nothing meets: no CounterNotify event to read.
    XSyncIntsToValue(&condition.event_threshold, 0xFFFFFFFFu, 0x7FFFFFFF);
    XSyncAwait(display, &condition, 1);
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t refresh = 60, held = 0, seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        uint64_t* target = strcmp(option, "--refresh") == 0 ? &refresh
                           : strcmp(option, "--held") == 0  ? &held
                           : strcmp(option, "--seconds") == 0 ? &seconds
                                                              : nullptr;
        if (!target) {
            fputs(usage, stderr);
            return 2;
        }
        if (i + 1 >= argc) return badValue(option, "a value", "");
        const uint64_t limit = target == &refresh ? 500u : target == &held ? 64u : 86400u;
        if (!parseDecimal(argv[++i], 1, limit, target))
            return badValue(option, target == &refresh ? "a rate in Hz from 1 to 500"
                                    : target == &held  ? "a number of refreshes from 1 to 64"
                                                       : "whole seconds from 1",
                            argv[i]);
    }
    if (held == 0) held = 1u + 50u * refresh / 1000u;

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "maze-display-floor: cannot open the display '%s'\n",
                getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, unsigned(width),
                                  unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, window);
    GC gc = XCreateGC(display, window, 0, nullptr);
    int64_t serverOffset = 0;
    const XSyncCounter serverTime = held > 1 ? findServerTime(display, &serverOffset) : None;
    const bool noSync = held > 1 && serverTime == None;
    if (noSync) held = 1;

    // One square's pixels, in the server's format when it is the usual
    // 32-bit one (XPutPixel otherwise).
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    std::vector<char> pixels(size_t(squareSize) * squareSize * 4u);
    XImage* image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, pixels.data(),
                                 squareSize, squareSize, 32, 0);
    if (!image) {
        fprintf(stderr, "maze-display-floor: the server's pixel format is not supported\n");
        return 1;
    }
    XSync(display, False);

    const uint64_t start = clockMs();
    const uint64_t end = seconds ? start + uint64_t(seconds) * 1000u : UINT64_MAX;
    uint64_t picture = 0;
    for (;;) {
        // The pictures of this refresh and the held ones after it.
        for (uint64_t slot = 0; slot < held; ++slot, ++picture) {
            const uint64_t at = start + picture * 1000u / refresh;
            if (slot > 0) awaitServerTime(display, serverTime, int64_t(at) + serverOffset);
            const unsigned long colour = (picture * 2654435761u) & 0xFFFFFFu;
            for (int y = 0; y < squareSize; ++y)
                for (int x = 0; x < squareSize; ++x) XPutPixel(image, x, y, colour);
            const int left = int((picture * 37u) % uint64_t(std::max(width - squareSize, 1)));
            const int top = int((picture * 17u) % uint64_t(std::max(height - squareSize, 1)));
            XPutImage(display, window, gc, image, 0, 0, left, top, squareSize, squareSize);
        }
        // The batch goes out at once; the events (none are asked for) are
        // taken so that the connection is never left to fill.
        while (XEventsQueued(display, QueuedAfterFlush) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        const uint64_t next = start + picture * 1000u / refresh;
        const uint64_t now = clockMs();
        if (next >= end) break;
        if (next > now) {
            pollfd connection = {ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, int(next - now));
        }
    }
    printf("%" PRIu64 " pictures, %" PRIu64 " a wake-up%s\n", picture, held,
           noSync ? " (the server has no SYNC)" : "");
    image->data = nullptr;  // the vector's, not Xlib's to free
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
