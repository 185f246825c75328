// The saver window's input rules on the real Windows interfaces: messages
// sent to a real full-screen or preview saver window of this process, and the
// close requests it posts, read back from the message queue.
#include <utility>

#include "host_support.h"
#include "maze/maze.h"
#include "tests/host/host_cases.h"

namespace {

using SaverWindowTest = SaverTest;

// SendMessageA runs the saver's window procedure before returning, so any close it posts is
// already queued when the caller checks; x and y go into lParam as the low and high words.
void sendMove(HWND window, int x, int y) {
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}

// The cursor is placed at a known point first so that the position saved at start can be compared
// with what GetCursorPos reads back.
TEST_F(SaverWindowTest, FullScreenCoversScreenTopmostHidesCursorAndEndsCleanly) {
    ASSERT_TRUE(SetCursorPos(123, 77));
    POINT before;
    ASSERT_TRUE(GetCursorPos(&before));
    HWND window = startFullScreen();
    ASSERT_NE(nullptr, window);
    HDC screen = GetDC(NULL);
    // The window must cover the screen exactly from the origin, so its rectangle is checked
    // against HORZRES by VERTRES of the screen's device context.
    const int width = GetDeviceCaps(screen, HORZRES), height = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(NULL, screen);
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(0, rect.top);
    EXPECT_EQ(width, rect.right);
    EXPECT_EQ(height, rect.bottom);
    EXPECT_NE(0, GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(before.x, session.savedCursorPos.x);
    EXPECT_EQ(before.y, session.savedCursorPos.y);
    EXPECT_FALSE(cursorShowing());
    EXPECT_EQ(width, session.saverEngine.frameImage.width());

    // The checks below run straight after DestroyWindow: showing the cursor, freeing the frame,
    // trail and path buffers, and posting WM_QUIT with code 0 all happen while the window is
    // destroyed.
    DestroyWindow(window);
    EXPECT_TRUE(cursorShowing());
    EXPECT_EQ(nullptr, session.saverEngine.frameImage.pixels());
    EXPECT_EQ(nullptr, session.saverEngine.trailImage.pixels());
    EXPECT_EQ(nullptr, session.saverEngine.pathMask.buffer());
    int code = -1;
    EXPECT_TRUE(quitPosted(&code));
    EXPECT_EQ(0, code);
}

using hostCases::MoveCase;
using hostCases::moveCases;

class MouseMoveTest : public SaverTest, public ::testing::WithParamInterface<MoveCase> {};

// The case's saved point and a zeroed count replace what the start recorded, so only the case's
// moves decide; every move but the last must post nothing. The window survives because closes are
// only taken off the queue, never dispatched.
TEST_P(MouseMoveTest, ClosesOnlyWhenBothDirectionsExceedThree) {
    const MoveCase& test = GetParam();
    HWND window = startFullScreen();
    ASSERT_NE(nullptr, window);
    session.savedCursorPos.x = test.savedX;
    session.savedCursorPos.y = test.savedY;
    session.mouseMoveCount = 0;
    for (size_t i = 0; i + 1 < test.moves.size(); ++i) {
        sendMove(window, test.moves[i].first, test.moves[i].second);
        ASSERT_EQ(0, takePostedCloses(window)) << "move " << i;
    }
    sendMove(window, test.moves.back().first, test.moves.back().second);
    EXPECT_EQ(test.closes ? 1 : 0, takePostedCloses(window));
    EXPECT_TRUE(IsWindow(window));
}

INSTANTIATE_TEST_SUITE_P(Moves, MouseMoveTest, ::testing::ValuesIn(moveCases));

// From a fresh count, six moves are ignored and the seventh is tested; 300,300 against 100,100 is
// beyond three in both directions, so it posts one close, and with no password value dispatching
// it destroys the window and posts quit code 0.
TEST_F(SaverWindowTest, PostedCloseEndsFullScreenRunWhenNoPasswordIsSet) {
    HWND window = startFullScreen();
    ASSERT_NE(nullptr, window);
    session.savedCursorPos = POINT{100, 100};
    for (int i = 0; i < 7; ++i) sendMove(window, 300, 300);
    EXPECT_EQ(1, dispatchPostedCloses(window));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(cursorShowing());
    int code = -1;
    EXPECT_TRUE(quitPosted(&code));
    EXPECT_EQ(0, code);
}

// From 65534 one move makes the count 65535, which is tested and closes. From 65535 the next move
// wraps the 16-bit count to 0, then 1 to 6, all ignored; the eighth move reaches 7 and closes
// again.
TEST_F(SaverWindowTest, MoveCountWrapsAndIgnoresSixAgain) {
    HWND window = startFullScreen();
    ASSERT_NE(nullptr, window);
    session.savedCursorPos = POINT{100, 100};
    session.mouseMoveCount = 65534;
    sendMove(window, 300, 300);  // count 65535: tested, closes
    EXPECT_EQ(1, takePostedCloses(window));

    session.mouseMoveCount = 65535;
    for (int i = 0; i < 7; ++i) {  // 0, then 1 .. 6: all ignored
        sendMove(window, 300, 300);
        ASSERT_EQ(0, takePostedCloses(window)) << i;
    }
    EXPECT_EQ(6, session.mouseMoveCount);
    sendMove(window, 300, 300);
    EXPECT_EQ(1, takePostedCloses(window));
}

// The password flag is a DWORD 1 and the component refuses, so the seven moves post a close that,
// once dispatched, calls the dialog with the saver window, keeps the window, zeroes the count and
// puts the cursor back at the saved 50,60 while still hidden.
TEST_F(SaverWindowTest, RefusedCloseRestoresCursorAndRestartsCount) {
    setPasswordValue(REG_DWORD, {1, 0, 0, 0});
    useComponents(Components::withExport);
    setComponentAnswer(0);
    HWND window = startFullScreen();
    ASSERT_NE(nullptr, window);
    session.savedCursorPos = POINT{50, 60};
    ASSERT_TRUE(SetCursorPos(200, 210));
    for (int i = 0; i < 7; ++i) sendMove(window, 200 + i, 210);
    EXPECT_EQ(1, dispatchPostedCloses(window));
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(1, passwordDialog.calls);
    EXPECT_EQ(window, passwordDialog.window);
    EXPECT_EQ(0, session.mouseMoveCount);
    POINT cursor;
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(50, cursor.x);
    EXPECT_EQ(60, cursor.y);
    EXPECT_FALSE(cursorShowing());

    // Six more moves are ignored again; the seventh asks again, and this
    // time the component accepts.
    for (int i = 0; i < 6; ++i) sendMove(window, 300, 300);
    EXPECT_EQ(0, takePostedCloses(window));
    sendMove(window, 300, 300);
    // The answer is read only when the dialog runs during dispatch, so changing it after the move
    // but before dispatching makes the second check accept.
    setComponentAnswer(1);
    EXPECT_EQ(1, dispatchPostedCloses(window));
    EXPECT_EQ(2, passwordDialog.calls);
    EXPECT_FALSE(IsWindow(window));
}

using hostCases::InputCase;
using hostCases::inputCases;

class InputTest : public SaverTest, public ::testing::WithParamInterface<InputCase> {};

// Each case's message is sent with zero parameters; a closing message returns 0 and posts exactly
// one close.
TEST_P(InputTest, FullScreenClosesOnKeysAndMainButtonsOnly) {
    HWND window = startFullScreen();
    ASSERT_NE(nullptr, window);
    LRESULT result = SendMessageA(window, GetParam().message, 0, 0);
    EXPECT_EQ(GetParam().closesFullScreen ? 1 : 0, takePostedCloses(window));
    if (GetParam().closesFullScreen) {
        EXPECT_EQ(0, result);
    }
    EXPECT_TRUE(IsWindow(window));
}

// Neither the case's message nor ten moves post anything, and the move count stays at 0.
TEST_P(InputTest, PreviewIgnoresAllInput) {
    HWND window = startPreview(80, 60);
    ASSERT_NE(nullptr, window);
    SendMessageA(window, GetParam().message, 0, 0);
    for (int i = 0; i < 10; ++i) sendMove(window, 70 - i, 50 - i);
    EXPECT_EQ(0, takePostedCloses(window));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(0, session.mouseMoveCount);
}

INSTANTIATE_TEST_SUITE_P(Messages, InputTest, ::testing::ValuesIn(inputCases));

// Both passes run in one fixture, so after each the window is destroyed, its quit taken off the
// queue and the class unregistered, letting the preview pass create its window afresh.
TEST_F(SaverWindowTest, SysCommandIsSwallowedInBothModes) {
    for (int preview = 0; preview < 2; ++preview) {
        HWND window = preview ? startPreview(80, 60) : startFullScreen();
        ASSERT_NE(nullptr, window);
        for (WPARAM command : {WPARAM(SC_CLOSE), WPARAM(SC_SCREENSAVE), WPARAM(SC_KEYMENU),
                               WPARAM(0)}) {
            EXPECT_EQ(0, SendMessageA(window, WM_SYSCOMMAND, command, 0));
            EXPECT_TRUE(IsWindow(window)) << preview << " " << command;
            EXPECT_EQ(0, takePostedCloses(window)) << preview << " " << command;
        }
        DestroyWindow(window);
        EXPECT_TRUE(quitPosted(nullptr));
        UnregisterClassA(saverClassName, session.moduleInstance);
    }
}

// A preview close never asks the component: the window goes at once, its parent stays, and quit
// code 0 is posted.
TEST_F(SaverWindowTest, PreviewCloseDestroysAtOnceWithoutPasswordCheck) {
    // A component that would refuse, were it asked.
    setPasswordValue(REG_DWORD, {1, 0, 0, 0});
    useComponents(Components::withExport);
    setComponentAnswer(0);
    HWND window = startPreview(80, 60);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(0, SendMessageA(window, WM_CLOSE, 0, 0));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(0, passwordDialog.calls);
    EXPECT_TRUE(IsWindow(previewParent));
    int code = -1;
    EXPECT_TRUE(quitPosted(&code));
    EXPECT_EQ(0, code);
}

}  // namespace
