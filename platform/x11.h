// State shared by the X11 backend and its message box dialog.
#pragma once
#include <X11/Xlib.h>

#include <string>

#include "platform/internal.h"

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
    // When the event loop last read the connection (platform clock, ms).
    unsigned long long connectionReadAt;
};

extern X11Session x11;

// The backend's calls (x11.cpp), gathered in x11Backend there.
bool x11Open();
bool x11CreateWindow(PlatformWindow* window);
void x11DestroyWindow(PlatformWindow* window);
bool x11AttachWindow(PlatformWindow* window, HWND foreign);
bool x11ForeignRect(HWND window, RECT* rect);
// A mapped top-level window of the class, of any client; when there is none
// the class is claimed for this process in the same step, so that of
// several processes looking at once only one finds nothing.
HWND x11FindTopLevel(const char* className);
// Gives up the claim once this process has no top-level window left.
void x11SettleClaim();
// Reads X events into the queue, waiting up to timeoutMs (negative: no
// limit) when there are none.
void x11WaitEvents(int timeoutMs);
// The message box (dialog.cpp): text and caption in UTF-8.
int x11MessageBox(const std::string& text, const std::string& caption, UINT type);

// Gives an event to an open message box; true when it was the box's.
bool x11DialogEvent(XEvent* event);
// The open message box's window, or None.
Window x11DialogWindow();
