// The host on the real Windows interfaces (under Wine): a preview window
// inside a parent of this process shows the frame image one pixel to one
// pixel, and saver windows that were partly covered show all of it again.
// (Under Wine a child window drawn by another process does not reach the
// screen, so the end-to-end /p run can check only the window, not pixels.)
#include <gtest/gtest.h>

#include "host/session.h"
#include "maze/maze.h"

namespace {

void drainQuit() {
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        if (message.message != WM_QUIT) DispatchMessageA(&message);
    }
}

TEST(PreviewWindow, FillsParentAndShowsFrameImageOneToOne) {
    SaverSession session;
    session.moduleInstance = GetModuleHandleA(NULL);
    HWND parent = CreateWindowExA(0, "STATIC", "parent", WS_POPUP | WS_VISIBLE, 10, 10, 152, 112,
                                  NULL, NULL, session.moduleInstance, NULL);
    ASSERT_NE(nullptr, parent);
    session.saverMode = 1;
    session.parentWindow = parent;
    ASSERT_EQ(0, session.createSaverWindow(1));
    HWND child = session.saverWindow;
    EXPECT_EQ(parent, GetParent(child));
    RECT rect;
    GetClientRect(child, &rect);
    EXPECT_EQ(152, rect.right);
    EXPECT_EQ(112, rect.bottom);
    ASSERT_EQ(152, session.saverEngine.frameImage.width());

    // The maze is seeded on another thread: ticks show nothing new until it
    // is ready.
    for (int wait = 0; wait < 10000 && session.saverEngine.phase() == MazePhase::awaitingMaze; ++wait) {
        Sleep(1);
        saverWindowProc(child, WM_TIMER, 0, 0);
    }
    ASSERT_NE(session.saverEngine.phase(), MazePhase::awaitingMaze);
    // The ticks due by the clock run on each timer message, and what they
    // changed goes out once a refresh period has passed since the last.
    for (int tick = 0; tick < 20; ++tick) {
        Sleep(20);
        saverWindowProc(child, WM_TIMER, 0, 0);
    }
    HDC dc = GetDC(child);
    int differing = 0, white = 0;
    for (int y = 0; y < 112; ++y) {
        for (int x = 0; x < 152; ++x) {
            int32_t r, g, b;
            session.saverEngine.frameImage.getPixel(x, y, r, g, b);
            COLORREF shown = GetPixel(dc, x, y);
            if (shown != RGB(r, g, b)) ++differing;
            if (shown == RGB(255, 255, 255)) ++white;
        }
    }
    ReleaseDC(child, dc);
    EXPECT_EQ(0, differing);
    EXPECT_GT(white, 100);  // at least the border is there

    DestroyWindow(parent);  // takes the preview with it
    EXPECT_FALSE(IsWindow(child));
    drainQuit();
    UnregisterClassA(saverClassName, session.moduleInstance);
}

// The screen's pixels that differ from the saver's frame, the frame's
// top-left corner at screen x, y: read back from the display in one copy.
int screenDiffersFromFrame(const MazeEngine& engine, int x, int y) {
    const DibImage& frame = engine.frameImage;
    const int width = frame.width(), height = frame.height();
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    HDC screen = GetDC(NULL);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, x, y, SRCCOPY);
    GdiFlush();
    int differing = 0;
    const uint8_t* shot = static_cast<const uint8_t*>(bits);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            int32_t r, g, b;
            frame.getPixel(column, row, r, g, b);
            const uint8_t* pixel = shot + (size_t(row) * size_t(width) + size_t(column)) * 4u;
            differing += pixel[2] != r || pixel[1] != g || pixel[0] != b;
        }
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(NULL, screen);
    return differing;
}

// Dispatches what comes for a while (paints, the other windows' messages);
// the saver's timer is stopped, so its frame stays as it is.
void pumpFor(int milliseconds) {
    const DWORD end = GetTickCount() + DWORD(milliseconds);
    while (int32_t(GetTickCount() - end) < 0) {
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
            if (message.message != WM_QUIT) DispatchMessageA(&message);
        Sleep(10);
    }
}

// Timer messages by hand, a refresh period and more apart, so that each one
// presents what its ticks changed; then on until no new maze is awaited,
// since a walker's last step waits for the next maze to go out with it.
void tickByHand(HWND window, const SaverSession& session, int messages) {
    for (int tick = 0; tick < messages || (session.saverEngine.phase() == MazePhase::awaitingMaze &&
                                           tick < messages + 500);
         ++tick) {
        Sleep(20);
        saverWindowProc(window, WM_TIMER, 0, 0);
    }
}

// Another window covers part of the saver window and goes away: the screen
// shows the whole frame again, without a tick (the part is painted from the
// frame, not left black or stale for later ticks to fix).
struct CoverCase {
    const char* name;
    bool preview;
    RECT cover;  // screen coordinates
    // The system also asks for all of the window to be painted again,
    // background first, as one that keeps no picture of its windows does.
    bool systemRepaint;
};

void PrintTo(const CoverCase& c, std::ostream* out) { *out << c.name; }

class CoveredSaver : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoveredSaver, ShowsTheWholeFrameAgainOnceUncovered) {
    const CoverCase& test = GetParam();
    SaverSession session;
    session.moduleInstance = GetModuleHandleA(NULL);
    HWND parent = NULL;
    int originX = 0, originY = 0;
    if (test.preview) {
        originX = 10;
        originY = 10;
        // As the settings dialog's preview area: its own painting leaves
        // the child alone.
        parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, originX,
                                 originY, 152, 112, NULL, NULL, session.moduleInstance, NULL);
        ASSERT_NE(nullptr, parent);
    }
    session.saverMode = test.preview ? modePreview : modeFullScreen;
    session.parentWindow = parent;
    ASSERT_EQ(0, session.createSaverWindow(test.preview ? 1 : 0));
    HWND window = session.saverWindow;
    // The test ticks the saver itself: the message loop would, and the
    // window has no timer besides it.
    ASSERT_TRUE(session.ticksFromLoop);
    ASSERT_EQ(0u, session.timerId);
    EXPECT_FALSE(KillTimer(window, saverTimerId));
    for (int wait = 0; wait < 2000 && session.saverEngine.phase() == MazePhase::awaitingMaze; ++wait) {
        Sleep(5);
        saverWindowProc(window, WM_TIMER, 0, 0);
    }
    ASSERT_NE(session.saverEngine.phase(), MazePhase::awaitingMaze);
    tickByHand(window, session, 30);
    pumpFor(300);
    ASSERT_EQ(0, screenDiffersFromFrame(session.saverEngine, originX, originY)) << "before the cover";

    HWND cover = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "cover", WS_POPUP | WS_VISIBLE,
                                 test.cover.left, test.cover.top,
                                 test.cover.right - test.cover.left,
                                 test.cover.bottom - test.cover.top, NULL, NULL, session.moduleInstance,
                                 NULL);
    ASSERT_NE(nullptr, cover);
    pumpFor(300);
    EXPECT_NE(0, screenDiffersFromFrame(session.saverEngine, originX, originY)) << "the cover is not on the screen";
    DestroyWindow(cover);
    if (test.systemRepaint) RedrawWindow(window, NULL, NULL, RDW_INVALIDATE | RDW_ERASE);
    pumpFor(500);
    EXPECT_EQ(0, screenDiffersFromFrame(session.saverEngine, originX, originY)) << "after the cover went";
    // The window's device context is its own, the paint's too: what the
    // paint clipped it to is gone again, and later presentations reach
    // every part of the window, here a corner the cover left alone.
    DibImage& frame = session.saverEngine.frameImage;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            int32_t r, g, b;
            frame.getPixel(x, y, r, g, b);
            frame.setPixel(x, y, 255 - r, 255 - g, 255 - b);
        }
    }
    session.saverEngine.damageFrame(0, 0, 7, 7);
    tickByHand(window, session, 40);
    pumpFor(300);
    EXPECT_EQ(0, screenDiffersFromFrame(session.saverEngine, originX, originY)) << "ticks after the paint";

    DestroyWindow(test.preview ? parent : window);
    EXPECT_FALSE(IsWindow(window));
    drainQuit();
    UnregisterClassA(saverClassName, session.moduleInstance);
}

// The session's own message loop under Wine: about one presentation per
// display refresh (never two in one), the process waking about once a
// refresh and no more, and the sleeps keep asking for the refresh period, as
// Wine's come on time (a shorter one would wake the process more often for
// nothing).
TEST(SaverPace, OnePresentationPerRefreshFromTheLoop) {
    SaverSession session;
    session.moduleInstance = GetModuleHandleA(NULL);
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10,
                                  152, 112, NULL, NULL, session.moduleInstance, NULL);
    ASSERT_NE(nullptr, parent);
    session.saverMode = modePreview;
    session.parentWindow = parent;
    ASSERT_EQ(0, session.createSaverWindow(1));
    const UINT interval = session.tickClock.timerInterval;
    const uint32_t rate = session.tickClock.refreshRate;
    ASSERT_EQ((1000u + rate - 1) / rate, interval);
    ASSERT_TRUE(session.ticksFromLoop);
    int exitCode = 0;
    for (DWORD start = GetTickCount();
         session.saverEngine.phase() == MazePhase::awaitingMaze && GetTickCount() - start < 20000;)
        ASSERT_TRUE(session.loopTurn(&exitCode));
    ASSERT_NE(session.saverEngine.phase(), MazePhase::awaitingMaze);
    // Three seconds of the saver's own loop, a presentation counted when
    // a turn showed something in a refresh period of its own. The refresh
    // periods are counted on a clock of the test's own: a saver whose clock
    // stood still between its wake-ups (GetTickCount under Wine, when the
    // Wine server sleeps) would miss refreshes it never saw.
    int presentations = 0, turns = 0;
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    uint64_t milliseconds = 0;
    while (milliseconds < 3000) {
        const uint64_t before = session.tickClock.presentedIn;
        ASSERT_TRUE(session.loopTurn(&exitCode));
        ++turns;
        if (session.tickClock.presentedIn != before) ++presentations;
        QueryPerformanceCounter(&now);
        milliseconds = uint64_t(now.QuadPart - start.QuadPart) * 1000u / uint64_t(frequency.QuadPart);
    }
    const uint64_t periods = milliseconds * rate / 1000u;
    EXPECT_LE(uint64_t(presentations), periods + 1);
    // A busy machine delays some wake-ups past a refresh; sleeping to every
    // other refresh would give half, and a clock that stands still between
    // wake-ups about three quarters.
    EXPECT_GE(uint64_t(presentations), periods * 7 / 8) << turns << " turns";
    // One turn a refresh, give or take one woken a little early: a loop that
    // did not sleep would turn thousands of times.
    EXPECT_LE(uint64_t(turns), periods + periods / 8 + 2);
    EXPECT_EQ(interval, session.tickClock.timerInterval);

    DestroyWindow(parent);
    drainQuit();
    UnregisterClassA(saverClassName, session.moduleInstance);
}

INSTANTIATE_TEST_SUITE_P(Windows, CoveredSaver,
                         ::testing::Values(
                             CoverCase{"full_screen", false, RECT{100, 80, 420, 300}, false},
                             CoverCase{"preview", true, RECT{40, 30, 120, 100}, false},
                             CoverCase{"full_screen_repainted", false, RECT{0, 0, 640, 480}, true},
                             CoverCase{"preview_repainted", true, RECT{0, 0, 200, 200}, true}),
                         [](const ::testing::TestParamInfo<CoverCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
