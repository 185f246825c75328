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
    // The full-screen input grab: wanted from the moment a topmost window
    // appears, taken again and again until both parts are held.
    Window grabWindow;  // None: no grab wanted
    bool keyboardGrabbed;
    bool pointerGrabbed;
    unsigned long long nextGrabTry;  // platform clock, milliseconds
    // Other clients' top-level windows are watched while a topmost window
    // lives, so that it can be raised above anything that appears.
    bool watchingRoot;
    // The single-instance claim: a selection owned by an unmapped window of
    // ours between FindWindowA finding no saver and the saver window.
    Atom instanceAtom;
    Window claimWindow;
};

extern X11Session x11;

// Gives an event to an open message box; true when it was the box's.
bool x11DialogEvent(XEvent* event);
// The open message box's window, or None.
Window x11DialogWindow();
