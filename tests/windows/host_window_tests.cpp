// The host on the real Windows interfaces (under Wine): a preview window
// inside a parent of this process shows the frame image one pixel to one pixel.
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
    for (int tick = 0; tick < 20; ++tick) saverWindowProc(child, WM_TIMER, 0, 0);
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

}  // namespace
