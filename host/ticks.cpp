// The saver's clock: the engine ticks 200 times a second, and what its ticks
// change goes to the screen at most once per display refresh. The window's
// timer comes once per refresh (a little more often where timers come late:
// see timerWatchMessages) and runs the ticks that fell due since the last
// one, so the process wakes up at the display's pace, not the tick's.
#include <algorithm>

#include "host/saver.h"

uint32_t displayRefreshRate() {
    HDC screen = GetDC(NULL);
    const int rate = screen ? GetDeviceCaps(screen, VREFRESH) : 0;
    if (screen) ReleaseDC(NULL, screen);
    // 0 and 1 stand for the hardware's default rate, which is not told.
    return rate > 1 ? uint32_t(rate) : defaultRefreshRate;
}

void startTickClock(TickClock& tickClock, HWND window) {
    tickClock = TickClock();
    tickClock.lastTime = saverClockMilliseconds();
    tickClock.refreshRate = displayRefreshRate();
    const uint32_t rate = tickClock.refreshRate;
    // As many refreshes as the display holds, reaching no further than
    // presentationsHeldMs past the current one.
    tickClock.ahead = std::max<uint32_t>(
        std::min<uint32_t>(GetPresentationsAhead(window), 1u + presentationsHeldMs * rate / 1000u), 1u);
    // Rounded up: where timers come on time, two timer messages never come
    // within one refresh (or one batch of them).
    const uint32_t period = (1000u * tickClock.ahead + rate - 1) / rate;
    tickClock.timerInterval = std::max<UINT>(period, tickMilliseconds);
}

UINT_PTR setTickTimer(HWND window, TickClock& tickClock) {
    const UINT_PTR id = SetTimer(window, saverTimerId, tickClock.timerInterval, NULL);
    tickClock.displayPaced = id && SetTimerPacedByDisplay(window, saverTimerId);
    return id;
}

namespace {

// Where refresh period number `period` starts, in whole milliseconds of the
// clock, rounded up (a presentation at that millisecond is in that period).
uint64_t periodStart(uint64_t period, uint32_t rate) { return (period * 1000u + rate - 1u) / rate; }

// One more timer message, gap milliseconds after the one before (see
// timerWatchMessages); the timer's new interval or 0.
UINT watchTimer(TickClock& clock, DWORD gap) {
    if (uint64_t(gap) * clock.refreshRate * 4u > (4u * clock.ahead + 1u) * 1000u) ++clock.late;
    if (++clock.watched < timerWatchMessages) return 0;
    const bool late = clock.late * 4u >= clock.watched * 3u;
    clock.watched = clock.late = 0;
    if (!late || clock.timerInterval <= shortestTimerInterval) return 0;
    return --clock.timerInterval;
}

}  // namespace

UINT runDueTicks(HWND window, MazeEngine& engine, TickClock& tickClock,
                 const std::function<void()>& afterTick) {
    const DWORD now = saverClockMilliseconds();
    // Differences of the 32-bit clock stay right when it wraps.
    const DWORD gap = DWORD(now - tickClock.lastTime);
    tickClock.elapsed += gap;
    tickClock.lastTime = now;
    // A loop held up for long (a slow machine, a system that slept) does
    // not make up for all of it at once: the rest is let go.
    const uint64_t dueNow = tickClock.elapsed / tickMilliseconds;
    if (dueNow > tickClock.ticksRun + ticksPerTimerLimit) tickClock.ticksRun = dueNow - ticksPerTimerLimit;
    const uint32_t rate = tickClock.refreshRate;
    const uint64_t period = tickClock.elapsed * rate / 1000u;
    // This refresh period, and where the display holds presentations the
    // next ones too: each gets the frame of the ticks due by its start (this
    // one: by now), handed over now and shown in its own period.
    for (uint32_t slot = 0; slot < tickClock.ahead; ++slot) {
        const uint64_t slotPeriod = period + slot;
        const uint64_t at = slot == 0 ? tickClock.elapsed : periodStart(slotPeriod, rate);
        for (; tickClock.ticksRun < at / tickMilliseconds; ++tickClock.ticksRun) {
            // A tick that shows nothing new (a maze still being seeded)
            // leaves its changes for the next tick that does, as when each
            // tick presented on its own.
            if (engine.advanceTick()) tickClock.toPresent = true;
            if (afterTick) afterTick();
        }
        // One presentation per refresh period at most, whenever the timer
        // comes: everything changed since the last one goes out together.
        // A timer the display paces comes once a picture already, and a
        // period's edge between two of its pictures must not drop one.
        if (!tickClock.toPresent || (!tickClock.displayPaced && slotPeriod <= tickClock.presentedIn))
            continue;
        tickClock.presentedIn = slotPeriod;
        tickClock.toPresent = false;
        // A device context only when something goes out (the saver's
        // windows have one of their own: see createSaverWindow).
        HDC dc = GetDC(window);
        if (slot > 0) SetPresentationTime(dc, now + DWORD(at - tickClock.elapsed));
        startPresentation();
        engine.presentFrame(dc);
        ReleaseDC(window, dc);
    }
    return watchTimer(tickClock, gap);
}

DWORD timeToNextRefresh(const TickClock& clock) {
    const uint64_t elapsed = clock.elapsed + DWORD(saverClockMilliseconds() - clock.lastTime);
    const uint64_t nextStart = periodStart(elapsed * clock.refreshRate / 1000u + 1u, clock.refreshRate);
    return DWORD(std::max<uint64_t>(std::min<uint64_t>(nextStart - elapsed, clock.timerInterval), 1u));
}

void paintFromFrame(HWND window, const MazeEngine& engine) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc) return;
    const DibImage& image = engine.frameImage;
    const RECT& area = paint.rcPaint;
    if (area.left < area.right && area.top < area.bottom) {
        // Before the first maze the frame is not shown yet: black, as the
        // class's background (one fill, not a frame's worth of pixels).
        if (!image.pixels() || engine.firstMazeAwaited()) {
            FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        } else {
            const MazeFrame frame = {image.rowPointer(image.height() - 1), image.width(),
                                     image.height(), image.rowBytes()};
            const FrameArea part = {std::max<int32_t>(area.left, 0), std::max<int32_t>(area.top, 0),
                                    std::min<int32_t>(area.right, image.width()) - 1,
                                    std::min<int32_t>(area.bottom, image.height()) - 1};
            if (!part.empty()) {
                startPresentation();
                presentToWindow(dc, frame, part);
            }
        }
    }
    EndPaint(window, &paint);
}
