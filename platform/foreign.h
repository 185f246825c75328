// Drawing into a window that belongs to another program: the window a
// screen-saver daemon made for its display modes, or the root window. No
// Windows call does this; the display mode of the saver (host/display_mode.cpp)
// uses it on Linux.
#pragma once
#include "platform/windows.h"

enum AttachResult {
    attachOk = 0,
    attachNoDisplay = 1,  // neither an X display nor the headless backend
    attachNoWindow = 2,   // no such window, or one that cannot be drawn into
};

// Makes a window of this process that stands for the foreign window: it has
// the class's procedure, the foreign window's size at 0, 0, and what it is
// given to show goes into the foreign window itself. No window is created,
// mapped or raised, no input is asked for: only structure changes and
// exposure. WM_CREATE is delivered before this returns; WM_SIZE (new width in
// the low and height in the high 16 bits of lParam) when the foreign window
// changes size; the window is destroyed (WM_DESTROY) when the foreign window
// goes. DestroyWindow leaves the foreign window as it is.
AttachResult AttachToForeignWindow(LPCSTR className, HWND foreign, HWND* window);

// The root window of the display, or null when there is no X display.
HWND GetRootWindowHandle();
