// Presentations handed to the display before their time. Some displays hold
// what a program sends until a moment it names (on X11 the SYNC extension's
// server clock), so a program that knows its next pictures already can wake
// once for several refreshes and still have each picture shown in its own
// refresh. No Windows call does this; the saver's clock (host/ticks.cpp)
// uses it on Linux.
#pragma once
#include "platform/windows.h"

// How many refreshes' presentations the window's display can hold, the
// current refresh's included: 1 when each is shown as it comes (and for a
// window that does not exist).
UINT GetPresentationsAhead(HWND window);
// What goes to the window through dc from now on, up to its release, is for
// the moment GetTickCount reads tickCount: the display shows it then, and
// whatever the program sends to the display after it, no earlier. A moment
// already past: at once. FALSE for a device context that is not live.
BOOL SetPresentationTime(HDC dc, DWORD tickCount);
