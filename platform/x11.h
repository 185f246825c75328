// State shared by the X11 backend and its message box dialog.
#pragma once
#include <X11/Xlib.h>

struct X11Session {
    Display* display;
    int screen;
    Window root;
    Atom classAtom;    // _MAZESAVER_CLASS: the window class of a top-level window
    Atom utf8Atom;
    Atom netNameAtom;
    Cursor blankCursor;
    bool cursorHidden;
    bool shmAvailable;
};

extern X11Session x11;

// Gives an event to an open message box; true when it was the box's.
bool x11DialogEvent(XEvent* event);
