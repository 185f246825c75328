// The Windows interface the host is written against: the system's own
// headers when building for Windows, our platform layer elsewhere.
#pragma once
#ifdef _WIN32
#include <windows.h>
#include <commctrl.h>
// Windows keep what they were shown (desktop composition keeps every
// window's picture; without it the uncovered part gets WM_PAINT, which the
// saver answers from its frame): each presentation sends only what changed.
inline bool windowsKeepTheirContents() { return true; }
// Under Wine a window's drawing goes into a picture of the window that the
// process keeps (its window surface), and the changed part of that picture
// goes to the X server when the thread next finds its message queue empty,
// as one rectangle around everything drawn since the last time. A look at
// the queue that dispatches nothing sends it at once. On Windows, where the
// desktop composes the windows' pictures, it is a cheap question.
inline void sendDrawnSoFar() { GetQueueStatus(0); }
// Windows shows what is drawn as it is drawn: no presentation waits for a
// later refresh, and no timer waits for the display (platform/pacing.h on
// Linux).
inline UINT GetPresentationsAhead(HWND) { return 1; }
inline BOOL SetPresentationTime(HDC, DWORD) { return TRUE; }
inline BOOL SetTimerPacedByDisplay(HWND, UINT_PTR) { return FALSE; }
// The message loop keeps the saver's clock itself (SaverSession::loopTurn):
// it sleeps to the next refresh, runs the ticks due and presents, then takes
// what the queue holds. A window timer would cost more for the same pictures:
// under Wine each timer message is three or four requests to the Wine
// server (the timer, the wait, the message), while a sleep is none and the
// look at the queue one.
const bool loopKeepsTheClock = true;
// The saver's clock, in milliseconds that wrap as GetTickCount's do. Not
// GetTickCount itself: that moves in steps of the clock interrupt (15.6 ms
// by default), and under Wine only when the Wine server wakes up, which a
// loop that sleeps without asking it leaves alone for refreshes on end (the
// loop then slept from a stale time and missed a third of the refreshes).
// The performance counter is read directly on both.
inline DWORD saverClockMilliseconds() {
    // The counter's frequency is fixed at system start.
    static const LONGLONG frequency = [] {
        LARGE_INTEGER value;
        return QueryPerformanceFrequency(&value) ? value.QuadPart : 0;
    }();
    LARGE_INTEGER count;
    if (frequency <= 0 || !QueryPerformanceCounter(&count)) return GetTickCount();
    // In two parts, so that a counter of billions a second does not overflow
    // when multiplied.
    const LONGLONG seconds = count.QuadPart / frequency;
    const LONGLONG rest = count.QuadPart % frequency;
    return DWORD(seconds * 1000 + rest * 1000 / frequency);
}
#else
#include "platform/windows.h"
#include "platform/pacing.h"
// Our backends send each presented area on its own: nothing gathers.
inline void sendDrawnSoFar() {}
// Our timers cost a wake-up and nothing more, and they come when the display
// is ready (platform/pacing.h): the saver window's timer keeps the clock.
const bool loopKeepsTheClock = false;
// Our GetTickCount reads the monotonic clock (the headless backend's virtual
// one in tests).
inline DWORD saverClockMilliseconds() { return GetTickCount(); }
#endif
