// With a password in use, a full-screen saver closes only when the password
// component accepts: no input, no flood of close requests and no request
// made while the component's dialog is open gets it closed otherwise.
#include "host_fixture.h"

namespace {

// Sends one kind of input; returns how many close requests it must have
// made (each one asks the component, or shows the failure message).
typedef int (*InputSender)(HWND window);

int everyKey(HWND) {
    for (int key = 1; key < 256; ++key) headlessInput(WM_KEYDOWN, WPARAM(key), 0);
    headlessInput(WM_SYSKEYDOWN, 0x73, 1 << 29);  // Alt+F4
    headlessPump();
    return 256;
}

int clicks(HWND) {
    for (int i = 0; i < 100; ++i) {
        headlessInput(WM_LBUTTONDOWN, 0, MAKELPARAM(i, i));
        headlessInput(WM_LBUTTONUP, 0, MAKELPARAM(i, i));
        headlessInput(WM_RBUTTONDOWN, 0, MAKELPARAM(i, i));
        headlessInput(WM_RBUTTONUP, 0, MAKELPARAM(i, i));
        headlessInput(WM_MBUTTONDOWN, 0, 0);
        headlessInput(WM_MOUSEWHEEL, WPARAM(120u << 16), 0);
    }
    headlessPump();
    return 200;
}

int mouseMoves(HWND) {
    // Far in both directions every time: each refused close restarts the
    // count, so every seventh move asks again.
    for (int i = 0; i < 700; ++i) {
        headlessMouseMove(300 - i % 50, 190 - i % 40);
        headlessPump();
    }
    return 100;
}

int closeFlood(HWND window) {
    for (int i = 0; i < 10000; ++i) PostMessageA(window, WM_CLOSE, 0, 0);
    headlessPump();
    return 10000;
}

int sentCloses(HWND window) {
    for (int i = 0; i < 50; ++i) SendMessageA(window, WM_CLOSE, 0, 0);
    // The system menu's close never becomes a close request.
    for (int i = 0; i < 50; ++i) SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    headlessPump();
    return 50;
}

struct SecurityCase {
    const char* name;
    HostTest::Components components;
    InputSender send;
};

const SecurityCase securityCases[] = {
    {"keys, component refuses", HostTest::componentsWithExports, everyKey},
    {"clicks, component refuses", HostTest::componentsWithExports, clicks},
    {"moves, component refuses", HostTest::componentsWithExports, mouseMoves},
    {"close flood, component refuses", HostTest::componentsWithExports, closeFlood},
    {"sent closes, component refuses", HostTest::componentsWithExports, sentCloses},
    {"keys, component absent", HostTest::componentsAbsent, everyKey},
    {"clicks, component absent", HostTest::componentsAbsent, clicks},
    {"moves, component absent", HostTest::componentsAbsent, mouseMoves},
    {"close flood, component absent", HostTest::componentsAbsent, closeFlood},
    {"keys, export missing", HostTest::componentsWithoutExports, everyKey},
    {"close flood, export missing", HostTest::componentsWithoutExports, closeFlood},
};

void PrintTo(const SecurityCase& test, std::ostream* out) { *out << test.name; }

class SecurityTest : public HostTest, public ::testing::WithParamInterface<SecurityCase> {};

TEST_P(SecurityTest, ClosesOnlyWhenComponentAccepts) {
    const SecurityCase& test = GetParam();
    setPasswordValue({1, 0, 0, 0});
    useComponents(test.components);
    passwordDialog.answer = 0;
    HWND window = startFullScreen(60, 50);
    headlessRunFor(20);
    const int framesBefore = headlessPresentCount(window);

    const int requests = test.send(window);
    ASSERT_TRUE(alive(window)) << test.name;
    headlessRunFor(100);
    ASSERT_TRUE(alive(window)) << test.name;
    // Every request was asked about, and refused.
    const bool dialog = test.components == HostTest::componentsWithExports;
    EXPECT_EQ(passwordDialog.calls, dialog ? requests : 0);
    EXPECT_EQ(headlessMessageBoxes().size(), size_t(dialog ? 0 : requests));
    EXPECT_EQ(countLog("RegCreateKeyExA"), requests);
    EXPECT_EQ(session.passwordCheckDepth, 0);
    EXPECT_FALSE(headlessCursorVisible());
    EXPECT_EQ(headlessCursor().x, 60);
    EXPECT_EQ(headlessCursor().y, 50);
    // The animation ran on throughout.
    EXPECT_GT(headlessPresentCount(window), framesBefore);

    if (dialog) {
        // The one way out: the component accepts.
        passwordDialog.answer = 1;
        headlessInput(WM_KEYDOWN, 'A', 0);
        headlessPump();
        EXPECT_FALSE(alive(window));
        EXPECT_EQ(passwordDialog.calls, requests + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, SecurityTest, ::testing::ValuesIn(securityCases));

// A slow dialog: while it is open, time passes and 10,000 close requests
// arrive, by input and posted; every one is refused at once by the inner
// check, and only the one dialog is ever open.
struct SlowDialog {
    int depthInside = -1;
    int framesBefore = 0, framesAfter = 0;
    int innerResults = 0;      // sum of direct inner checks' results
    size_t cursorSetsBefore = 0, cursorSetsAfter = 0;
    int registryReads = 0;
};
SlowDialog slow;

size_t cursorSets() {
    size_t count = 0;
    for (const HeadlessCursorCall& call : headlessCursorCalls()) count += call.kind == cursorSet;
    return count;
}

// Runs inside the password dialog of the saver whose window is open.
void slowDialogWithRequests() {
    SaverSession& session = *runningSession();
    slow.depthInside = session.passwordCheckDepth;
    slow.framesBefore = headlessPresentCount(session.saverWindow);
    slow.cursorSetsBefore = cursorSets();
    headlessRunFor(1000);
    for (int i = 0; i < 2500; ++i) {
        headlessInput(WM_KEYDOWN, 'K', 0);
        headlessInput(WM_LBUTTONDOWN, 0, 0);
        PostMessageA(session.saverWindow, WM_CLOSE, 0, 0);
        slow.innerResults += session.checkPasswordBeforeClose(session.saverWindow);
    }
    headlessPump();
    headlessRunFor(1000);
    slow.framesAfter = headlessPresentCount(session.saverWindow);
    slow.cursorSetsAfter = cursorSets();
    slow.registryReads = 0;
    for (const std::string& line : headlessLog()) slow.registryReads += line == "RegQueryValueExA";
}

struct AnswerCase {
    const char* name;
    int answer;  // the component's: 1 accepts, 0 refuses
};

const AnswerCase answerCases[] = {{"component refuses", 0}, {"component accepts", 1}};

void PrintTo(const AnswerCase& test, std::ostream* out) { *out << test.name; }

class SlowDialogTest : public HostTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SlowDialogTest, OneDialogAndEveryInnerRequestRefused) {
    const int answer = GetParam().answer;
    setPasswordValue({1, 0, 0, 0});
    useComponents(componentsWithExports);
    passwordDialog.answer = answer;
    passwordDialog.during = slowDialogWithRequests;
    slow = SlowDialog();
    HWND window = startFullScreen(70, 80);
    headlessInput(WM_KEYDOWN, 'A', 0);
    headlessPump();

    EXPECT_EQ(passwordDialog.calls, 1);
    EXPECT_EQ(slow.depthInside, 1);
    EXPECT_EQ(slow.innerResults, 2500);
    // 7,500 dispatched requests each put the cursor back.
    EXPECT_EQ(slow.cursorSetsAfter - slow.cursorSetsBefore, 7500u);
    EXPECT_EQ(slow.registryReads, 1);  // the outer check's only
    EXPECT_GE(slow.framesAfter - slow.framesBefore, 300);
    EXPECT_TRUE(headlessMessageBoxes().empty());
    EXPECT_EQ(session.passwordCheckDepth, 0);
    EXPECT_EQ(alive(window), answer == 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, SlowDialogTest, ::testing::ValuesIn(answerCases));

}  // namespace
