// Looks at and acts on an X display for the end-to-end tests:
//   wait-saver                 waits for a mapped saver window, prints its id
//   shot                       checks the screen shows a maze (white walls in a
//                              centred rectangle, black around it); prints a
//                              checksum of the picture
//   cursor-hidden              exit 0 when the pointer's image is transparent
//   make-window W H [KIND]     makes and maps a window, prints its id, stays
//                              until killed; KIND "argb": of a 32-bit visual
//                              with alpha, "screen1": on the display's second
//                              screen
//   frame-hash ID              prints the FNV-1a hash maze-render gives the
//                              frame the window shows, and how many of its
//                              pixels are not opaque (32-bit windows)
//   count-colour ID|root RGB   prints how many pixels have the colour (hex)
//   root-colour RGB            gives the root window that background colour (hex)
//                              and paints it
//   box ID|root                prints "W H left top right bottom" (right and
//                              bottom exclusive) of what is not black
//   grab-server                grabs the server, prints "grabbed", holds the
//                              grab until killed
//   has-white ID               exit 0 when the window shows white pixels
//   wait-message               waits for a message box, prints its caption and
//                              text on two lines
//   black                      exit 0 when the whole screen is black
//   close-requests ID N        sends the window N WM_DELETE_WINDOW requests, as
//                              a window manager's close button would
//   hold-grabs                 grabs keyboard and pointer (trying until it has
//                              both), prints "held", keeps them until killed
//   top-window                 prints the topmost mapped top-level window
//   count-savers               prints how many saver windows are mapped
//   grab-server MS             grabs the server, prints "grabbed", keeps it MS
//                              milliseconds and ends: clients that connect
//                              meanwhile are still being set up when it goes
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Display* display;

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

bool property(Window window, const char* name, std::string* value) {
    Atom atom = XInternAtom(display, name, True);
    if (atom == None) return false;
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(display, window, atom, 0, 4096, False, AnyPropertyType,
                                    &type, &format, &items, &after, &data) == Success &&
                 data && format == 8;
    if (found) value->assign(reinterpret_cast<char*>(data), items);
    if (data) XFree(data);
    return found;
}

// Depth-first search for a window carrying the property.
Window findWithProperty(Window window, const char* name) {
    std::string value;
    if (property(window, name, &value)) return window;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return None;
    Window found = None;
    for (unsigned i = 0; i < count && found == None; ++i) found = findWithProperty(children[i], name);
    if (children) XFree(children);
    return found;
}

bool isWhite(XImage* image, int x, int y) {
    return (XGetPixel(image, x, y) & 0xFFFFFF) == 0xFFFFFF;
}

int shot() {
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    int width = attributes.width, height = attributes.height;
    XImage* image = XGetImage(display, root, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return 2;
    int left = width, right = -1, top = height, bottom = -1;
    long white = 0;
    unsigned long checksum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
            checksum = checksum * 31 + pixel;
            if (!pixel) continue;
            white += pixel == 0xFFFFFF;
            if (x < left) left = x;
            if (x > right) right = x;
            if (y < top) top = y;
            if (y > bottom) bottom = y;
        }
    XDestroyImage(image);
    printf("%lx white=%ld box=%d,%d-%d,%d\n", checksum, white, left, top, right, bottom);
    if (white < 100) return 1;
    // Everything drawn lies in a rectangle of at most 7/10 of the screen
    // (plus the walker's glow), centred; outside it the screen is black.
    int boxWidth = right - left + 1, boxHeight = bottom - top + 1;
    if (boxWidth > width * 7 / 10 + 24 || boxHeight > height * 7 / 10 + 24) return 1;
    if (abs(left - (width - 1 - right)) > 48 || abs(top - (height - 1 - bottom)) > 48) return 1;
    return 0;
}

int cursorHidden() {
    XFixesCursorImage* cursor = XFixesGetCursorImage(display);
    if (!cursor) return 2;
    bool visible = false;
    for (int i = 0; i < cursor->width * cursor->height; ++i)
        visible = visible || (cursor->pixels[i] >> 24) != 0;
    XFree(cursor);
    return visible ? 1 : 0;
}

int makeWindow(int width, int height, const std::string& kind) {
    Window window = None;
    if (kind == "argb") {
        // What a compositing daemon gives its display modes: a window of a
        // 32-bit visual whose top byte is alpha, with a colormap of its own.
        XVisualInfo info;
        if (!XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &info)) {
            fprintf(stderr, "e2e_probe: no 32-bit visual\n");
            return 2;
        }
        XSetWindowAttributes attributes = {};
        attributes.colormap = XCreateColormap(display, DefaultRootWindow(display), info.visual,
                                              AllocNone);
        attributes.background_pixel = 0;  // transparent black
        attributes.border_pixel = 0;
        window = XCreateWindow(display, DefaultRootWindow(display), 40, 30, unsigned(width),
                               unsigned(height), 0, 32, InputOutput, info.visual,
                               CWColormap | CWBackPixel | CWBorderPixel, &attributes);
    } else if (kind == "screen1") {
        if (ScreenCount(display) < 2) {
            fprintf(stderr, "e2e_probe: the display has one screen\n");
            return 2;
        }
        window = XCreateSimpleWindow(display, RootWindow(display, 1), 20, 20, unsigned(width),
                                     unsigned(height), 0, 0, 0x808080);
    } else if (kind.empty()) {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 40, 30,
                                     unsigned(width), unsigned(height), 0, 0, 0x808080);
    } else {
        return 2;
    }
    XMapWindow(display, window);
    XSync(display, False);
    printf("%lu\n", window);
    fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

// A window's picture, or the root window's for "root".
Window windowArgument(const char* text) {
    return strcmp(text, "root") == 0 ? DefaultRootWindow(display)
                                     : Window(strtoul(text, nullptr, 0));
}

// Red, green and blue of a pixel of a TrueColor picture, 8 bits each.
int channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    unsigned long top = mask >> shift;
    return int(((pixel & mask) >> shift) * 255u / top);
}

int frameHash(Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 2;
    const int width = attributes.width, height = attributes.height;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes,
                              ZPixmap);
    if (!image) return 2;
    const Visual* visual = attributes.visual;
    const unsigned long colour = visual->red_mask | visual->green_mask | visual->blue_mask;
    const unsigned long inDepth =
        attributes.depth >= 32 ? 0xFFFFFFFFul : (1ul << attributes.depth) - 1;
    const unsigned long alpha = inDepth & ~colour;
    // maze-render's frame: bottom-up rows of blue, green, red, padded to 4.
    const size_t stride = (size_t(width) * 3u + 3u) & ~size_t(3);
    std::string stored(stride * size_t(height), '\0');
    long notOpaque = 0;
    for (int y = 0; y < height; ++y) {
        char* row = &stored[size_t(height - 1 - y) * stride];
        for (int x = 0; x < width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            if (alpha && (pixel & alpha) != alpha) ++notOpaque;
            row[3 * x] = char(channel(pixel, visual->blue_mask));
            row[3 * x + 1] = char(channel(pixel, visual->green_mask));
            row[3 * x + 2] = char(channel(pixel, visual->red_mask));
        }
    }
    XDestroyImage(image);
    uint64_t hash = 0xcbf29ce484222325ull;
    for (char byte : stored) {
        hash ^= uint8_t(byte);
        hash *= 0x100000001b3ull;
    }
    printf("%016llx %ld\n", static_cast<unsigned long long>(hash), notOpaque);
    return 0;
}

int countColour(Window window, unsigned long wanted) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 2;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) return 2;
    long count = 0;
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            count += (XGetPixel(image, x, y) & 0xFFFFFF) == wanted;
    XDestroyImage(image);
    printf("%ld\n", count);
    return 0;
}

int box(Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 2;
    const int width = attributes.width, height = attributes.height;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes,
                              ZPixmap);
    if (!image) return 2;
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!(XGetPixel(image, x, y) & 0xFFFFFF)) continue;
            left = x < left ? x : left;
            right = x > right ? x : right;
            top = y < top ? y : top;
            bottom = y > bottom ? y : bottom;
        }
    XDestroyImage(image);
    if (right < 0) return 1;
    printf("%d %d %d %d %d %d\n", width, height, left, top, right + 1, bottom + 1);
    return 0;
}

int rootColour(unsigned long colour) {
    Window root = DefaultRootWindow(display);
    XSetWindowBackground(display, root, colour);
    XClearWindow(display, root);
    XSync(display, False);
    return 0;
}

int grabServer() {
    XGrabServer(display);
    XSync(display, False);
    printf("grabbed\n");
    fflush(stdout);
    for (;;) pause();
}

int hasWhite(Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 2;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) return 2;
    long white = 0;
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) white += isWhite(image, x, y);
    XDestroyImage(image);
    printf("white=%ld\n", white);
    return white > 20 ? 0 : 1;
}

int black() {
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) return 2;
    long lit = 0;
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) lit += (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    printf("lit=%ld\n", lit);
    return lit == 0 ? 0 : 1;
}

int closeRequests(Window window, int count) {
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    for (int i = 0; i < count; ++i) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
    }
    XSync(display, False);
    return 0;
}

int holdGrabs() {
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    bool keyboard = false, pointer = false;
    for (int attempt = 0; attempt < 200 && !(keyboard && pointer); ++attempt) {
        if (!keyboard)
            keyboard = XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync,
                                     CurrentTime) == GrabSuccess;
        if (!pointer)
            pointer = XGrabPointer(display, window, False, ButtonPressMask, GrabModeAsync,
                                   GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
        if (!(keyboard && pointer)) usleep(20000);
    }
    if (!(keyboard && pointer)) return 1;
    printf("held\n");
    fflush(stdout);
    for (;;) pause();
}

int topWindow() {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 2;
    Window top = None;
    // Bottom to top: the last mapped one is on top.
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && attributes.c_class == InputOutput)
            top = children[i];
    }
    if (children) XFree(children);
    printf("%lu\n", top);
    return top == None ? 1 : 0;
}

int countSavers() {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 2;
    int savers = 0;
    for (unsigned i = 0; i < count; ++i) {
        std::string value;
        XWindowAttributes attributes;
        if (property(children[i], "_MAZESAVER_CLASS", &value) &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            ++savers;
    }
    if (children) XFree(children);
    printf("%d\n", savers);
    return 0;
}

int waitFor(const char* propertyName, bool message) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        Window root = DefaultRootWindow(display);
        Window found = None;
        if (message) {
            found = findWithProperty(root, propertyName);
        } else {
            Window rootReturn, parent, *children = nullptr;
            unsigned count = 0;
            XQueryTree(display, root, &rootReturn, &parent, &children, &count);
            for (unsigned i = 0; i < count && found == None; ++i) {
                std::string value;
                XWindowAttributes attributes;
                if (property(children[i], propertyName, &value) &&
                    XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[i];
            }
            if (children) XFree(children);
        }
        if (found != None) {
            if (message) {
                std::string caption, text;
                property(found, "_NET_WM_NAME", &caption);
                property(found, propertyName, &text);
                printf("%s\n%s\n", caption.c_str(), text.c_str());
            } else {
                printf("%lu\n", found);
            }
            return 0;
        }
        usleep(100000);
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "e2e_probe: no display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    std::string command = argv[1];
    if (command == "wait-saver") return waitFor("_MAZESAVER_CLASS", false);
    if (command == "shot") return shot();
    if (command == "cursor-hidden") return cursorHidden();
    if (command == "make-window" && (argc == 4 || argc == 5))
        return makeWindow(atoi(argv[2]), atoi(argv[3]), argc == 5 ? argv[4] : "");
    if (command == "frame-hash" && argc == 3) return frameHash(windowArgument(argv[2]));
    if (command == "count-colour" && argc == 4)
        return countColour(windowArgument(argv[2]), strtoul(argv[3], nullptr, 16));
    if (command == "box" && argc == 3) return box(windowArgument(argv[2]));
    if (command == "grab-server" && argc == 2) return grabServer();
    if (command == "root-colour" && argc == 3) return rootColour(strtoul(argv[2], nullptr, 16));
    if (command == "has-white" && argc == 3) return hasWhite(Window(strtoul(argv[2], nullptr, 10)));
    if (command == "wait-message") return waitFor("_MAZESAVER_MESSAGE", true);
    if (command == "black") return black();
    if (command == "close-requests" && argc == 4)
        return closeRequests(Window(strtoul(argv[2], nullptr, 10)), atoi(argv[3]));
    if (command == "hold-grabs") return holdGrabs();
    if (command == "top-window") return topWindow();
    if (command == "count-savers") return countSavers();
    if (command == "grab-server" && argc == 3) {
        XGrabServer(display);
        XSync(display, False);
        printf("grabbed\n");
        fflush(stdout);
        usleep(useconds_t(atoi(argv[2])) * 1000);
        return 0;
    }
    return 2;
}
