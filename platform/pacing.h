// Presenting at the display's own moments. Some displays hold what a program
// sends until a moment it names (on X11 the SYNC extension's server clock),
// so a program that knows its next pictures already can wake once for
// several refreshes and still have each picture shown in its own refresh;
// others say when they are ready for the next picture (Wayland), and the
// program's timer can come then. No Windows call does either; the saver's
// clock (host/ticks.cpp) uses them on Linux.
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
// Where the display says when it is ready for the window's next picture (a
// Wayland compositor's frame callbacks), the window's timer comes then, and
// by its interval only when the display says nothing for that long (a
// hidden window, nothing new presented): the process wakes once a picture
// instead of once for the timer and once for the display. FALSE where the
// display says nothing of the kind, or for a timer that is not set.
BOOL SetTimerPacedByDisplay(HWND window, UINT_PTR timerId);
