// The password check before a full-screen close on the real Windows
// interfaces: the flag in Wine's registry, real PASSWORD.CPL libraries built
// with the cross compiler, and the failure message box, read and dismissed by
// a second thread.
#include "host_support.h"
#include "tests/host/host_cases.h"

namespace {

using PasswordTest = SaverTest;

using hostCases::dialogAccepts;
using hostCases::noDialog;
using hostCases::SettingCase;
using hostCases::settingCases;

class SettingTest : public SaverTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(SettingTest, DecidesFromRegistryAndComponent) {
    const SettingCase& test = GetParam();
    if (test.present) setPasswordValue(test.type, test.bytes);
    useComponents(Components::withExport);
    setComponentAnswer(test.dialog == dialogAccepts ? 1 : 0);
    // The check only hands the window on; a hidden one is quick to make.
    HWND window = CreateWindowExA(0, "STATIC", "saver", WS_POPUP, 0, 0, 64, 48, NULL, NULL,
                                  session.moduleInstance, NULL);
    ASSERT_NE(nullptr, window);

    MessageBoxWatcher watcher;
    EXPECT_EQ(test.result, session.checkPasswordBeforeClose(window));
    EXPECT_TRUE(watcher.finish().empty());
    EXPECT_EQ(test.dialog == noDialog ? 0 : 1, passwordDialog.calls);
    if (test.dialog != noDialog) {
        EXPECT_EQ(window, passwordDialog.window);
    }
    EXPECT_EQ(0, session.passwordCheckDepth);
    EXPECT_EQ(nullptr, GetModuleHandleA("PASSWORD.CPL"));  // freed again
    DestroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Values, SettingTest, ::testing::ValuesIn(settingCases));

struct FailureCase {
    const char* name;
    Components components;
};

const FailureCase failureCases[] = {
    {"component absent", Components::absent},
    {"export missing", Components::withoutExport},
};

void PrintTo(const FailureCase& test, std::ostream* out) { *out << test.name; }

class ComponentFailureTest : public SaverTest, public ::testing::WithParamInterface<FailureCase> {};

// Every close request shows the failure message again and is refused; the
// refused close puts the cursor back and restarts the move count.
TEST_P(ComponentFailureTest, EachCloseShowsFailureAndStaysOpen) {
    setPasswordValue(REG_DWORD, {1, 0, 0, 0});
    useComponents(GetParam().components);
    HWND window = startFullScreen();
    ASSERT_NE(nullptr, window);
    session.savedCursorPos = POINT{30, 40};
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_TRUE(SetCursorPos(300, 200));
        session.mouseMoveCount = 9;
        SendMessageA(window, WM_KEYDOWN, 'A', 0);
        MessageBoxWatcher watcher;
        EXPECT_EQ(1, dispatchPostedCloses(window));
        std::vector<SeenMessageBox> boxes = watcher.finish();
        ASSERT_TRUE(IsWindow(window)) << attempt;
        ASSERT_EQ(1u, boxes.size()) << attempt;
        EXPECT_EQ(settingErrorCaptionWide, boxes[0].caption);
        ASSERT_EQ(1u, boxes[0].texts.size());
        EXPECT_EQ(cannotVerifyWide, boxes[0].texts[0]);
        EXPECT_EQ(std::vector<int>{IDOK}, boxes[0].visibleButtons);
        EXPECT_EQ(0, session.passwordCheckDepth);
        EXPECT_EQ(0, session.mouseMoveCount);
        POINT cursor;
        ASSERT_TRUE(GetCursorPos(&cursor));
        EXPECT_EQ(30, cursor.x);
        EXPECT_EQ(40, cursor.y);
        EXPECT_EQ(nullptr, GetModuleHandleA("PASSWORD.CPL"));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ComponentFailureTest, ::testing::ValuesIn(failureCases));

// While the component's dialog is open, input on the saver window asks to
// close again; that inner check is refused at once and leaves the counter as
// the outer check has it.
int innerResult, depthDuringDialog, depthAfterInner, countAfterInner;
POINT cursorAfterInner;

// Runs inside the dialog of the saver whose window is open.
void closeAgainDuringDialog() {
    SaverSession& session = *runningSession();
    depthDuringDialog = session.passwordCheckDepth;
    SetCursorPos(5, 5);
    session.mouseMoveCount = 9;
    SendMessageA(session.saverWindow, WM_LBUTTONDOWN, 0, 0);
    dispatchPostedCloses(session.saverWindow);  // as the dialog's own message loop would
    countAfterInner = session.mouseMoveCount;
    GetCursorPos(&cursorAfterInner);
    innerResult = session.checkPasswordBeforeClose(session.saverWindow);
    depthAfterInner = session.passwordCheckDepth;
}

TEST_F(PasswordTest, ReentrantCloseWhileDialogIsOpenIsRefused) {
    setPasswordValue(REG_DWORD, {1, 0, 0, 0});
    useComponents(Components::withExport);
    setComponentAnswer(1);
    HWND window = startFullScreen();
    ASSERT_NE(nullptr, window);
    session.savedCursorPos = POINT{70, 80};
    passwordDialog.during = closeAgainDuringDialog;
    innerResult = depthDuringDialog = depthAfterInner = countAfterInner = -1;

    MessageBoxWatcher watcher;
    EXPECT_EQ(0, SendMessageA(window, WM_CLOSE, 0, 0));
    EXPECT_TRUE(watcher.finish().empty());
    EXPECT_EQ(1, passwordDialog.calls);  // the inner checks never reached it
    EXPECT_EQ(1, depthDuringDialog);
    EXPECT_EQ(1, innerResult);
    EXPECT_EQ(1, depthAfterInner);
    // The refused inner close put the cursor back and reset the count.
    EXPECT_EQ(0, countAfterInner);
    EXPECT_EQ(70, cursorAfterInner.x);
    EXPECT_EQ(80, cursorAfterInner.y);
    EXPECT_EQ(0, session.passwordCheckDepth);
    EXPECT_FALSE(IsWindow(window));  // the outer check accepted
}

// The password dialog runs a message loop of its own, not the saver's, which
// keeps the clock: the maze still moves behind the dialog, and once the
// dialog is gone the saver window has no timer again.
uint64_t ticksBeforeDialog, ticksAfterDialogLoop;
bool timerDuringDialog;

void dialogLoopFor300Ms() {
    SaverSession& session = *runningSession();
    ticksBeforeDialog = session.tickClock.ticksRun;
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 300;) {
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
    }
    ticksAfterDialogLoop = session.tickClock.ticksRun;
    timerDuringDialog = session.timerId != 0;
}

TEST_F(PasswordTest, MazeMovesBehindTheDialog) {
    setPasswordValue(REG_DWORD, {1, 0, 0, 0});
    useComponents(Components::withExport);
    setComponentAnswer(0);
    HWND window = startFullScreen();
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(session.ticksFromLoop);
    passwordDialog.during = dialogLoopFor300Ms;
    ticksBeforeDialog = ticksAfterDialogLoop = 0;
    timerDuringDialog = false;

    EXPECT_EQ(0, SendMessageA(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(1, passwordDialog.calls);
    EXPECT_TRUE(IsWindow(window));  // refused: the saver stays
    EXPECT_TRUE(timerDuringDialog);
    // 60 ticks in 300 ms; a dialog loop with nothing to tick the saver runs
    // none.
    EXPECT_GE(ticksAfterDialogLoop, ticksBeforeDialog + 20);
    EXPECT_EQ(0u, session.timerId);
    EXPECT_FALSE(KillTimer(window, saverTimerId));
}

}  // namespace
