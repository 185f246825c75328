// The full-screen saver on several monitors: a black window of its own class
// on every monitor but the primary, the maze on the primary as on one
// monitor, input on any monitor handled as on the saver window, and every
// window gone with the saver window.
#include <ctime>

#include "host_fixture.h"

namespace {

// The primary need not come first: listing order is part of what a layout tests.
struct Layout {
    const char* name;
    std::vector<HeadlessMonitor> monitors;  // in the order the display lists them
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

// Every layout uses this primary. The tests expect the saver window, and the maze's screen size,
// to match it.
const RECT primaryRect = {0, 0, 320, 200};

const Layout layouts[] = {
    {"right", {{primaryRect, true}, {RECT{320, 0, 520, 150}, false}}},
    // Listed before the primary, at negative positions.
    {"leftAbove", {{RECT{-256, -40, 0, 160}, false}, {primaryRect, true}}},
    {"three",
     {{RECT{-300, 0, 0, 200}, false}, {primaryRect, true}, {RECT{0, -480, 640, 0}, false}}},
};

// RECT has no equality operator, so fields are compared one by one.
bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class MonitorTest : public HostTest, public ::testing::WithParamInterface<Layout> {
protected:
    // The other monitors, in the order the system lists them (primary first).
    std::vector<RECT> others() const {
        // Dropping the primary keeps the layout's order among the others, and covers() is compared
        // against that order index by index.
        std::vector<RECT> list;
        for (const HeadlessMonitor& monitor : GetParam().monitors)
            if (!monitor.primary) list.push_back(monitor.rect);
        return list;
    }

    HWND start(int cursorX = 100, int cursorY = 100) {
        // A fresh session is built in the same storage, so the session reference stays valid when
        // start is called again inside a loop.
        freshSession();
        headlessSetMonitors(GetParam().monitors);
        headlessPlaceCursor(cursorX, cursorY);
        session.saverMode = 2;
        EXPECT_EQ(session.createSaverWindow(0), 0);
        return session.saverWindow;
    }

    std::vector<HWND> covers() const {
        std::vector<HWND> list;
        // The session's cover windows, read by index.
        for (int i = 0; i < session.monitorWindowCount(); ++i) list.push_back(session.monitorWindow(i));
        return list;
    }

    // Checks that the saver window, every cover window and both window classes are gone, and that
    // the cursor is shown again and a quit was posted.
    void expectAllGone(HWND saver, const std::vector<HWND>& monitorWindows) {
        EXPECT_FALSE(alive(saver));
        for (HWND window : monitorWindows) EXPECT_FALSE(alive(window));
        EXPECT_EQ(session.monitorWindowCount(), 0);
        EXPECT_EQ(FindWindowA(monitorClassName, NULL), nullptr);
        EXPECT_EQ(FindWindowA(saverClassName, NULL), nullptr);
        EXPECT_TRUE(headlessCursorVisible());
        EXPECT_TRUE(headlessQuitSeen(nullptr));
    }
};

TEST_P(MonitorTest, EveryOtherMonitorGetsABlackTopmostWindowOfItsOwnClass) {
    HWND saver = start();
    ASSERT_NE(saver, nullptr);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(saver, &rect));
    EXPECT_TRUE(sameRect(rect, primaryRect));
    EXPECT_EQ(session.saverEngine.mazeState.screenWidth, 320);
    EXPECT_EQ(session.saverEngine.mazeState.screenHeight, 200);

    std::vector<RECT> expected = others();
    std::vector<HWND> windows = covers();
    ASSERT_EQ(windows.size(), expected.size());
    for (size_t i = 0; i < windows.size(); ++i) {
        ASSERT_TRUE(GetWindowRect(windows[i], &rect));
        EXPECT_TRUE(sameRect(rect, expected[i]))
            << i << ": " << rect.left << "," << rect.top << "," << rect.right << ","
            << rect.bottom;
    }
    // The single-instance rule finds the saver window and nothing else.
    EXPECT_EQ(FindWindowA(saverClassName, NULL), saver);
    EXPECT_NE(FindWindowA(monitorClassName, NULL), nullptr);
    EXPECT_FALSE(headlessCursorVisible());

    // At the fixture's refresh rate every tick is presented, so 60 presents in 300 ms is one every
    // 5 ms. Over that time the covers must show nothing but zero bytes and must never present.
    headlessRunFor(300);
    for (HWND window : windows) {
        EXPECT_EQ(headlessPresentCount(window), 0);
        const std::vector<uint8_t>* shown = headlessShown(window);
        ASSERT_NE(shown, nullptr);
        size_t lit = 0;
        for (uint8_t byte : *shown) lit += byte != 0;
        EXPECT_EQ(lit, 0u);
    }
    EXPECT_EQ(headlessPresentCount(saver), 60);
}

// What the saver window shows after 300 ms with the monitors given, and the
// clock's second when the run began.
std::vector<uint8_t> runSaver(const std::vector<HeadlessMonitor>& monitors, time_t* began) {
    // A new backend and a local SaverSession, separate from the fixture's session, so the two runs
    // share no state.
    headlessStart();
    SaverSession session;
    headlessSetScreenSize(320, 200);
    headlessSetMonitors(monitors);
    headlessPlaceCursor(100, 100);
    session.saverMode = 2;
    *began = time(nullptr);
    EXPECT_EQ(session.createSaverWindow(0), 0);
    headlessRunFor(300);
    // The shown bytes are copied before the window is destroyed.
    std::vector<uint8_t> shown = *headlessShown(session.saverWindow);
    DestroyWindow(session.saverWindow);
    return shown;
}

TEST_P(MonitorTest, PrimaryShowsTheSameFramesAsOnOneMonitor) {
    // The saver seeds its generator from the clock's second: both runs must
    // start in the same second to be comparable.
    std::vector<uint8_t> alone, together;
    for (int attempt = 0; attempt < 5; ++attempt) {
        time_t first, second;
        alone = runSaver({}, &first);
        together = runSaver(GetParam().monitors, &second);
        // Keeps the first pair of runs that began in the same second.
        if (first == second) break;
    }
    // 320 × 200 pixels at 3 bytes each is 192000 bytes. More than 1000 nonzero bytes means the
    // comparison is not between two blank frames.
    ASSERT_EQ(alone.size(), 320u * 200u * 3u);
    size_t lit = 0;
    for (uint8_t byte : alone) lit += byte != 0;
    EXPECT_GT(lit, 1000u);
    EXPECT_TRUE(alone == together);
}

struct CoverInput {
    UINT message;
    bool closes;
};

// Button and key downs close; ups, the middle button and the wheel do not, as on the saver window.
const CoverInput coverInputs[] = {
    {WM_KEYDOWN, true},    {WM_SYSKEYDOWN, true}, {WM_LBUTTONDOWN, true},
    {WM_RBUTTONDOWN, true}, {WM_KEYUP, false},    {WM_MBUTTONDOWN, false},
    {WM_MOUSEWHEEL, false},
};

TEST_P(MonitorTest, InputOnEveryMonitorWindowClosesAsOnTheSaverWindow) {
    for (size_t cover = 0; cover < others().size(); ++cover) {
        for (const CoverInput& input : coverInputs) {
            // Each input on each cover gets a new backend and session, so a close in one round
            // leaves nothing for the next.
            headlessStart();
            HWND saver = start();
            std::vector<HWND> windows = covers();
            ASSERT_EQ(windows.size(), others().size());
            headlessInputTo(windows[cover], input.message, 0, 0);
            headlessPump();
            if (input.closes) {
                expectAllGone(saver, windows);
            } else {
                EXPECT_TRUE(alive(saver)) << cover << " " << input.message;
                EXPECT_TRUE(alive(windows[cover]));
            }
            // Destroying the saver window alone must take every cover with it.
            DestroyWindow(saver);
            for (HWND window : windows) EXPECT_FALSE(alive(window));
        }
    }
}

TEST_P(MonitorTest, MouseMoveRuleUsesScreenPositionsOnEveryMonitor) {
    for (const RECT& area : others()) {
        // The cursor starts on this monitor; moves near it keep the saver,
        // one far enough in both directions closes it.
        int startX = area.left + 40, startY = area.top + 30;
        headlessStart();
        HWND saver = start(startX, startY);
        std::vector<HWND> windows = covers();
        for (int i = 0; i < 12; ++i) {
            // Each move stays within 3 pixels of the start in x and within 1 in y. For the "three"
            // layout's left monitor the start is (-260, 30) and the first move goes to (-263, 29).
            // None of the 12 moves is far enough, yet all are counted.
            headlessMouseMove(startX + (i % 2 ? 3 : -3), startY + (i % 3) - 1);
            headlessPump();
        }
        ASSERT_TRUE(alive(saver)) << area.left << "," << area.top;
        EXPECT_EQ(session.mouseMoveCount, 12);
        // Four pixels in both directions, measured in screen coordinates (negative ones included),
        // is far enough to close.
        headlessMouseMove(startX - 4, startY + 4);
        headlessPump();
        expectAllGone(saver, windows);
    }
}

TEST_P(MonitorTest, CloseFromAMonitorWindowGoesThroughThePasswordCheck) {
    // A nonzero password value, with components that export the check, makes the dialog decide.
    // Answer 0 refuses.
    setPasswordValue({1, 0, 0, 0});
    useComponents(componentsWithExports);
    passwordDialog.answer = 0;
    RECT area = others().back();
    HWND saver = start(50, 60);
    std::vector<HWND> windows = covers();
    headlessInputTo(windows.back(), WM_LBUTTONDOWN, 0, 0);
    headlessPump();
    EXPECT_EQ(passwordDialog.calls, 1);
    // The dialog gets the saver window, not the cover that was clicked.
    EXPECT_EQ(passwordDialog.window, saver);
    EXPECT_TRUE(alive(saver));
    for (HWND window : windows) EXPECT_TRUE(alive(window));
    // A refused close leaves the cursor where it started and keeps it hidden.
    EXPECT_EQ(headlessCursor().x, 50);
    EXPECT_EQ(headlessCursor().y, 60);
    EXPECT_FALSE(headlessCursorVisible());
    // Moves on that monitor are counted afresh and then ask again.
    for (int i = 0; i < 7; ++i) headlessMouseMove(area.left + 10 + i, area.top + 10);
    headlessPump();
    EXPECT_EQ(passwordDialog.calls, 2);
    passwordDialog.answer = 1;
    // The key goes to a different cover. With the answer now 1 the third check accepts and
    // everything closes.
    headlessInputTo(windows.front(), WM_KEYDOWN, 0x20, 0);
    headlessPump();
    EXPECT_EQ(passwordDialog.calls, 3);
    expectAllGone(saver, windows);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MonitorTest, ::testing::ValuesIn(layouts));

TEST_F(HostTest, PreviewCoversNoMonitor) {
    // Two monitors are listed, yet a preview must create no cover window.
    headlessSetMonitors({{primaryRect, true}, {RECT{320, 0, 520, 150}, false}});
    HWND window = startPreview(reinterpret_cast<HWND>(0x77), RECT{0, 0, 80, 60});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(session.monitorWindowCount(), 0);
    EXPECT_EQ(FindWindowA(monitorClassName, NULL), nullptr);
}

TEST_F(HostTest, MonitorWalkListsPrimaryFirstAndClips) {
    // The layout lists a side monitor first, but the walk must report the primary first, flagged
    // MONITORINFOF_PRIMARY, and then the rest in their listed order.
    headlessSetMonitors(layouts[2].monitors);
    struct Seen {
        std::vector<RECT> areas;
        std::vector<DWORD> flags;
    } seen;
    auto record = [](HMONITOR monitor, HDC, LPRECT area, LPARAM data) -> BOOL {
        Seen* into = reinterpret_cast<Seen*>(data);
        MONITORINFO info;
        info.cbSize = sizeof info;
        if (!GetMonitorInfoA(monitor, &info)) return FALSE;
        into->areas.push_back(*area);
        into->flags.push_back(info.dwFlags);
        return TRUE;
    };
    ASSERT_TRUE(EnumDisplayMonitors(NULL, NULL, record, reinterpret_cast<LPARAM>(&seen)));
    ASSERT_EQ(seen.areas.size(), 3u);
    EXPECT_TRUE(sameRect(seen.areas[0], primaryRect));
    EXPECT_EQ(seen.flags[0], DWORD(MONITORINFOF_PRIMARY));
    EXPECT_TRUE(sameRect(seen.areas[1], RECT{-300, 0, 0, 200}));
    EXPECT_EQ(seen.flags[1], 0u);
    EXPECT_TRUE(sameRect(seen.areas[2], RECT{0, -480, 640, 0}));

    seen = Seen();
    RECT clip = {-10, -10, 10, 10};
    // With a clip rectangle each area is its intersection with the clip. For example the primary
    // {0,0,320,200} becomes {0,0,10,10} and the top monitor {0,-480,640,0} becomes {0,-10,10,0}.
    ASSERT_TRUE(EnumDisplayMonitors(NULL, &clip, record, reinterpret_cast<LPARAM>(&seen)));
    ASSERT_EQ(seen.areas.size(), 3u);
    EXPECT_TRUE(sameRect(seen.areas[0], RECT{0, 0, 10, 10}));
    EXPECT_TRUE(sameRect(seen.areas[1], RECT{-10, 0, 0, 10}));
    EXPECT_TRUE(sameRect(seen.areas[2], RECT{0, -10, 10, 0}));

    MONITORINFO info;
    info.cbSize = sizeof info;
    // An unknown handle fails. With cbSize 8, smaller than MONITORINFO, the call fails for handle
    // 1 as well.
    EXPECT_FALSE(GetMonitorInfoA(reinterpret_cast<HMONITOR>(uintptr_t(4)), &info));
    info.cbSize = 8;
    EXPECT_FALSE(GetMonitorInfoA(reinterpret_cast<HMONITOR>(uintptr_t(1)), &info));
}

}  // namespace
