// SIGTERM, SIGINT and SIGHUP end a running saver cleanly with exit code 0:
// the window's teardown runs, and no password is asked, since the system was
// asked to stop the program rather than the saver to close on input.
//
// A signal that finds no window, or a second one while the first is still
// waiting for the message loop, ends the process at once; those run in
// child processes (death tests). CTest passes this program's tests only when
// Google Test reports them passed, so an early exit with code 0 cannot pass
// for a test.
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "host_fixture.h"
#include "platform/signals.h"

namespace {

const int stopSignals[] = {SIGTERM, SIGINT, SIGHUP};

class StopSignalTest : public HostTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        HostTest::SetUp();
        platformCatchStopSignals();
    }
    // The log from the first line equal to the text on, or empty.
    std::vector<std::string> logFrom(const std::string& line) const {
        const std::vector<std::string>& log = headlessLog();
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i] == line) return std::vector<std::string>(log.begin() + long(i), log.end());
        return {};
    }

    // The handlers as they were before this test caught the signals.
    SavedSignalActions savedActions{{SIGTERM, SIGINT, SIGHUP}};
};

struct Script {
    int signal;
    uint64_t at;
    bool raised;
};

void raiseLater(void* context) {
    Script* script = static_cast<Script*>(context);
    if (!script->raised && headlessTime() >= script->at) {
        script->raised = true;
        headlessNote("raised");
        raise(script->signal);
    } else if (script->raised && headlessTime() >= script->at + 2000) {
        PostQuitMessage(7);  // the signal was not acted on: end with a wrong code
    }
}

std::string signalName(int number) {
    return number == SIGTERM ? "SIGTERM" : number == SIGINT ? "SIGINT" : "SIGHUP";
}

TEST_P(StopSignalTest, FullScreenWithPasswordEndsWithTeardownAndZero) {
    setPasswordValue({1, 0, 0, 0});
    useComponents(componentsWithExports);
    passwordDialog.answer = 0;  // input alone could never close it
    headlessSetScreenSize(320, 200);
    Script script = {GetParam(), 200, false};
    headlessSetIdleHook(raiseLater, &script);
    char text[] = "/s";
    EXPECT_EQ(session.runSaver(session.moduleInstance, text), 0);
    ASSERT_TRUE(script.raised);
    EXPECT_GE(headlessPresentCount(session.saverWindow), 20);
    std::vector<std::string> expected = {"raised",    "DestroyWindow", "KillTimer",
                                         "ShowCursor 0", "PostQuitMessage 0"};
    EXPECT_EQ(logFrom("raised"), expected) << signalName(GetParam());
    EXPECT_FALSE(IsWindow(session.saverWindow));
    EXPECT_EQ(passwordDialog.calls, 0);
    EXPECT_TRUE(headlessMessageBoxes().empty());
    EXPECT_TRUE(headlessCursorVisible());
    EXPECT_EQ(session.saverEngine.frameImage.pixels(), nullptr);
    EXPECT_EQ(session.saverEngine.trailImage.pixels(), nullptr);
    EXPECT_TRUE(headlessTimers().empty());
}

TEST_P(StopSignalTest, PreviewEndsWithZero) {
    headlessAddForeignWindow(reinterpret_cast<HWND>(91), RECT{0, 0, 152, 112}, nullptr);
    Script script = {GetParam(), 100, false};
    headlessSetIdleHook(raiseLater, &script);
    char text[] = "/p 91";
    EXPECT_EQ(session.runSaver(session.moduleInstance, text), 0);
    ASSERT_TRUE(script.raised);
    EXPECT_FALSE(IsWindow(session.saverWindow));
    EXPECT_EQ(countLog("KillTimer"), 1);
    EXPECT_EQ(session.saverEngine.frameImage.pixels(), nullptr);
}

// The signal comes while the password component's dialog is open and runs
// the thread's messages: the window goes at once, and the refused close
// that returns afterwards finds it gone.
int signalDuringDialog;
void raiseInsideDialog() {
    raise(signalDuringDialog);
    headlessRunFor(100);
}

TEST_P(StopSignalTest, DuringPasswordDialogEndsWithZero) {
    setPasswordValue({1, 0, 0, 0});
    useComponents(componentsWithExports);
    passwordDialog.answer = 0;
    signalDuringDialog = GetParam();
    passwordDialog.during = raiseInsideDialog;
    HWND window = startFullScreen();
    headlessInput(WM_KEYDOWN, 'A', 0);
    headlessPump();
    EXPECT_EQ(passwordDialog.calls, 1);
    EXPECT_FALSE(alive(window));
    EXPECT_EQ(session.passwordCheckDepth, 0);
    int code = -1;
    EXPECT_TRUE(headlessQuitSeen(&code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(headlessCursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::ValuesIn(stopSignals),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return signalName(info.param);
                         });

using StopSignalDeathTest = StopSignalTest;

TEST_P(StopSignalDeathTest, WithoutWindowEndsAtOnceWithZero) {
    const int number = GetParam();
    EXPECT_EXIT(
        {
            raise(number);
            _exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_P(StopSignalDeathTest, SecondSignalBeforeLoopRanEndsAtOnceWithZero) {
    const int number = GetParam();
    HWND window = startFullScreen();
    ASSERT_TRUE(alive(window));
    EXPECT_EXIT(
        {
            raise(number);  // waits for the loop, which does not run here
            if (!IsWindow(session.saverWindow)) _exit(4);
            raise(number);
            _exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalDeathTest, ::testing::ValuesIn(stopSignals),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return signalName(info.param);
                         });

TEST(StopSignals, IgnoredAtStartStayIgnored) {
    SavedSignalActions savedActions({SIGTERM, SIGINT, SIGHUP});
    signal(SIGHUP, SIG_IGN);
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_DFL);
    platformCatchStopSignals();
    struct sigaction now;
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_IGN);
    EXPECT_NE(now.sa_handler, SIG_DFL);
}

}  // namespace
