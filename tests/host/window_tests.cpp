// The saver window: creation order, ticks and presentation, erase, the input
// rules of full-screen and preview mode, WM_SYSCOMMAND and teardown.
#include <algorithm>
#include <cstring>

#include "host_fixture.h"
#include "tests/host/host_cases.h"

namespace {

using WindowTest = HostTest;

TEST_F(WindowTest, FullScreenCreationOrderAndState) {
    HWND window = startFullScreen(123, 45);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(session.saverEngine.mazeState.screenWidth, 320);
    EXPECT_EQ(session.saverEngine.mazeState.screenHeight, 200);
    EXPECT_EQ(session.saverEngine.frameImage.width(), 320);
    EXPECT_EQ(session.saverEngine.frameImage.height(), 200);
    EXPECT_EQ(session.saverEngine.frameImage.bitsPerPixel(), 24);
    EXPECT_EQ(session.saverEngine.trailImage.width(), 320);
    EXPECT_EQ(session.saverEngine.trailImage.bitsPerPixel(), 24);
    // The maze is seeded off the message loop: the window is returned at
    // once, and the first tick shows the maze with its white border.
    EXPECT_EQ(session.saverEngine.phase(), MazePhase::awaitingMaze);
    headlessRunFor(5);
    EXPECT_NE(session.saverEngine.phase(), MazePhase::awaitingMaze);
    int32_t red = 0, green = 0, blue = 0;
    session.saverEngine.frameImage.getPixel(session.saverEngine.mazeState.marginX, session.saverEngine.mazeState.marginY, red, green, blue);
    EXPECT_EQ(red + green + blue, 3 * 255);

    int timer = logIndex("SetTimer 5");
    int cursorRead = logIndex("GetCursorPos");
    int hide = logIndex("ShowCursor -1");
    ASSERT_GE(timer, 0);
    EXPECT_LT(timer, cursorRead);
    EXPECT_LT(cursorRead, hide);
    std::vector<HeadlessTimer> timers = headlessTimers();
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].window, window);
    EXPECT_EQ(timers[0].interval, 5u);
    EXPECT_EQ(UINT_PTR(session.timerId), timers[0].id);
    EXPECT_EQ(session.savedCursorPos.x, 123);
    EXPECT_EQ(session.savedCursorPos.y, 45);
    EXPECT_FALSE(headlessCursorVisible());

    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 320);
    EXPECT_EQ(rect.bottom, 200);
}

TEST_F(WindowTest, PreviewTakesParentsOuterSizeAndLeavesCursorAlone) {
    HWND parent = reinterpret_cast<HWND>(0x1234);
    HWND window = startPreview(parent, RECT{10, 20, 170, 140});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(session.saverEngine.mazeState.screenWidth, 160);
    EXPECT_EQ(session.saverEngine.mazeState.screenHeight, 120);
    EXPECT_EQ(session.saverEngine.frameImage.width(), 160);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 160);
    EXPECT_EQ(rect.bottom, 120);
    EXPECT_TRUE(headlessCursorCalls().empty());
    EXPECT_EQ(headlessTimers().size(), 1u);
}

// What the window shows is the engine's frame image, pixel for pixel.
bool showsFrameOf(HWND window, const MazeEngine& engine) {
    const std::vector<uint8_t>* shown = headlessShown(window);
    const DibImage& frame = engine.frameImage;
    if (!shown || shown->size() != size_t(frame.width()) * size_t(frame.height()) * 3u) return false;
    for (int32_t y = 0; y < frame.height(); ++y) {
        const uint8_t* row = frame.rowPointer(y);
        const uint8_t* got = shown->data() + size_t(y) * size_t(frame.width()) * 3u;
        for (int32_t x = 0; x < frame.width(); ++x)
            if (got[3 * x] != row[3 * x + 2] || got[3 * x + 1] != row[3 * x + 1] ||
                got[3 * x + 2] != row[3 * x])
                return false;
    }
    return true;
}

TEST_F(WindowTest, EveryTickShowsFrameImageOneToOne) {
    HWND window = startFullScreen();
    headlessRunFor(200);
    EXPECT_EQ(headlessPresentCount(window), 40);
    int differing = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            int red, green, blue;
            int32_t r, g, b;
            ASSERT_EQ(headlessShownPixel(window, x, y, &red, &green, &blue), 1);
            session.saverEngine.frameImage.getPixel(x, y, r, g, b);
            differing += red != r || green != g || blue != b;
        }
    }
    EXPECT_EQ(differing, 0);
}

// The window keeps what it was shown and gets only the changed rectangle of
// each frame: through builds, the completion, the walk and a restart it must
// still show the frame after every tick.
TEST_F(WindowTest, ChangedRectanglesKeepTheWindowEqualToTheFrame) {
    HWND parent = reinterpret_cast<HWND>(0x1234);
    HWND window = startPreview(parent, RECT{0, 0, 100, 80});
    ASSERT_NE(window, nullptr);
    int restarts = 0;
    for (int tick = 0; tick < 20000 && restarts < 1; ++tick) {
        const uint64_t restartsBefore = session.saverEngine.restarts();
        headlessRunFor(5);
        restarts += int(session.saverEngine.restarts() - restartsBefore);
        const std::vector<uint8_t>* shown = headlessShown(window);
        ASSERT_NE(shown, nullptr);
        for (int32_t y = 0; y < 80; ++y) {
            const uint8_t* row = session.saverEngine.frameImage.rowPointer(y);
            for (int32_t x = 0; x < 100; ++x)
                ASSERT_TRUE((*shown)[size_t(y * 100 + x) * 3] == row[3 * x + 2] &&
                            (*shown)[size_t(y * 100 + x) * 3 + 1] == row[3 * x + 1] &&
                            (*shown)[size_t(y * 100 + x) * 3 + 2] == row[3 * x])
                    << "tick " << tick << " pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(restarts, 1);
}

TEST(FrameBitmapHeader, Describes24BitBottomUpRowsOfTheFrame) {
    uint8_t pixels[4] = {0, 0, 0, 0};
    const BITMAPINFOHEADER h = frameBitmapHeader(MazeFrame{pixels, 101, 77, 304});
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 101);
    EXPECT_EQ(h.biHeight, 77);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_EQ(h.biXPelsPerMeter, 1);
    EXPECT_EQ(h.biYPelsPerMeter, 1);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biClrImportant, 0u);
}

// Another window covered part of the saver's and went away: the part it
// covered shows black until painted. The paint comes before the next timer
// message and takes the part from the frame, erasing nothing first, so the
// window is whole again before the engine moves on.
struct CoverCase {
    const char* name;
    bool preview;
    RECT covered;
};

void PrintTo(const CoverCase& c, std::ostream* out) { *out << c.name; }

class CoverTest : public HostTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(CoverTest, UncoveredPartIsPaintedFromTheFrameBeforeTheNextTick) {
    const CoverCase& test = GetParam();
    HWND window = test.preview ? startPreview(reinterpret_cast<HWND>(0x1234), RECT{0, 0, 160, 120})
                               : startFullScreen();
    ASSERT_NE(window, nullptr);
    headlessRunFor(50);
    ASSERT_NE(session.saverEngine.phase(), MazePhase::awaitingMaze);
    const int presents = headlessPresentCount(window);
    headlessExposeArea(window, test.covered);
    ASSERT_FALSE(showsFrameOf(window, session.saverEngine)) << "the covered part should be black now";
    MSG message;
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, UINT(WM_PAINT));
    DispatchMessageA(&message);
    EXPECT_TRUE(showsFrameOf(window, session.saverEngine));
    EXPECT_EQ(headlessPresentCount(window), presents + 1);
    // Painted, nothing more to paint: the next message is the timer's.
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, UINT(WM_TIMER));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, CoverTest,
    ::testing::Values(CoverCase{"full_screen_middle", false, RECT{40, 30, 250, 170}},
                      CoverCase{"full_screen_corner_beyond", false, RECT{-20, 150, 60, 260}},
                      CoverCase{"full_screen_all", false, RECT{0, 0, 320, 200}},
                      CoverCase{"preview_part", true, RECT{10, 20, 90, 100}}),
    [](const ::testing::TestParamInfo<CoverCase>& info) { return std::string(info.param.name); });

// Another display mode: the system may have lost the window's picture, so
// all of it is painted again from the frame, without waiting for a tick.
TEST_F(WindowTest, DisplayChangePaintsTheWholeWindowAgain) {
    HWND window = startFullScreen();
    ASSERT_NE(window, nullptr);
    headlessRunFor(50);
    const int presents = headlessPresentCount(window);
    ASSERT_TRUE(PostMessageA(window, WM_DISPLAYCHANGE, 24, MAKELPARAM(320, 200)));
    headlessPump();
    EXPECT_EQ(headlessPresentCount(window), presents + 1);
    EXPECT_TRUE(showsFrameOf(window, session.saverEngine));
}

// Before the first maze is there the window has nothing but black to show:
// its paint is one black fill, not a frame's worth of pixels.
TEST_F(WindowTest, PaintBeforeTheFirstMazeIsBlack) {
    HWND window = startFullScreen();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(session.saverEngine.phase(), MazePhase::awaitingMaze);
    headlessExposeArea(window, RECT{0, 0, 320, 200});
    MSG message;
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    ASSERT_EQ(message.message, UINT(WM_PAINT));
    DispatchMessageA(&message);
    EXPECT_EQ(headlessPresentCount(window), 0);
    const std::vector<uint8_t>* shown = headlessShown(window);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(*shown, std::vector<uint8_t>(shown->size(), 0));
}

// The engine ticks 200 times a second on any display; what the ticks change
// goes out at most once per refresh, all of it together, and the timer comes
// once per refresh (rounded up to whole milliseconds, never below a tick's
// 5 ms) rather than once per tick. Where timers expire only at the system's
// clock interrupts (Windows: every 15.6 ms), a timer of the refresh period
// would come every other refresh or less: it asks for less until it comes
// once per refresh again, and where timers come on time it stays as it was.
// Where the display holds presentations until their time, the timer comes
// once for as many refreshes as fit in presentationsHeldMs after the current
// one, and each of them still shows its own frame in its own refresh.
struct PaceCase {
    const char* name;
    int refreshRate;    // what the display tells; 0: nothing
    uint32_t granularity;  // of the system's timers, in ms; 0: exact
    UINT interval;      // the timer's, in ms, at the start
    UINT finalInterval;  // and after the run
    int shownRate;      // the refresh rate the saver keeps to
    int held = 1;       // refreshes the display can hold; 1: none
};

void PrintTo(const PaceCase& c, std::ostream* out) { *out << c.name; }

uint32_t paceSeed() { return 1767000747; }

class PaceTest : public HostTest, public ::testing::WithParamInterface<PaceCase> {
protected:
    void TearDown() override {
        HostTest::TearDown();
        session.saverSeed = clockSeed;
    }
};

TEST_P(PaceTest, PresentsAtMostOncePerRefreshWhileTheEngineTicks200TimesASecond) {
    const PaceCase& test = GetParam();
    headlessSetRefreshRate(test.refreshRate);
    headlessSetTimerGranularity(test.granularity);
    headlessSetPresentationsAhead(test.held);
    session.saverSeed = paceSeed;
    HWND window = startPreview(reinterpret_cast<HWND>(0x1234), RECT{0, 0, 96, 72});
    ASSERT_NE(window, nullptr);
    std::vector<HeadlessTimer> timers = headlessTimers();
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].interval, test.interval);

    // The same maze run tick by tick, every tick shown.
    MazeEngine reference;
    reference.setUp(96, 72, MazeView::preview, paceSeed());
    int64_t referenceTicks = 0;
    const uint64_t start = headlessTime();
    int presents = 0, checked = 0, restarts = 0;
    int64_t lastRefresh = -1;
    // Seconds at a time, through whole maze lives.
    for (int second = 0; second < 30; ++second) {
        const int before = headlessPresentCount(window);
        for (UINT ms = 0; ms < 1000; ++ms) {
            const int seen = headlessPresentCount(window);
            headlessRunFor(1);
            if (headlessPresentCount(window) == seen) continue;
            // Never twice in one refresh period of the display.
            const int64_t refresh = int64_t(headlessTime() - start) * test.shownRate / 1000;
            ASSERT_GT(refresh, lastRefresh) << "at " << headlessTime() - start << " ms";
            lastRefresh = refresh;
            // Shown now: the frame after every tick due by the clock (the
            // engine itself may be refreshes ahead, where they are held).
            const int64_t due = int64_t(headlessTime() - start) / 5;
            while (referenceTicks < due) {
                const uint64_t restartsBefore = reference.restarts();
                reference.mazeTick(nullptr);
                restarts += int(reference.restarts() - restartsBefore);
                ++referenceTicks;
            }
            ASSERT_TRUE(showsFrameOf(window, reference)) << "after tick " << referenceTicks;
            if (test.held == 1) {
                ASSERT_EQ(0, memcmp(reference.frameImage.pixels(), session.saverEngine.frameImage.pixels(),
                                    size_t(reference.frameImage.rowBytes()) * 72u))
                    << "after tick " << referenceTicks;
            }
            ++checked;
        }
        // A second of the test may hold the ends of two refresh periods
        // where the timer comes more often than the display refreshes.
        const int thisSecond = headlessPresentCount(window) - before;
        EXPECT_LE(thisSecond, test.shownRate + (test.granularity ? 1 : 0)) << "second " << second;
        presents += thisSecond;
    }
    EXPECT_GE(restarts, 1);
    EXPECT_EQ(checked, presents);
    // A picture for (nearly) every refresh: each timer message after the
    // first maze is there has something new. Coarse timers come at most
    // once per expiry of the system's clock.
    int pace = std::min(test.shownRate, 200);
    if (test.granularity) {
        const uint32_t gap = (test.finalInterval + test.granularity - 1) / test.granularity * test.granularity;
        pace = std::min(pace, int(1000 / gap));
    }
    EXPECT_GE(presents, 30 * pace * 9 / 10);
    // Still one timer, the window's, asking for what it settled at.
    timers = headlessTimers();
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].interval, test.finalInterval);
    reference.releaseImages();
}

INSTANTIATE_TEST_SUITE_P(
    Displays, PaceTest,
    ::testing::Values(PaceCase{"hz60", 60, 0, 17, 17, 60}, PaceCase{"hz144", 144, 0, 7, 7, 144},
                      PaceCase{"hz30", 30, 0, 34, 34, 30}, PaceCase{"unknown", 0, 0, 17, 17, 60},
                      PaceCase{"hz240", 240, 0, 5, 5, 240},
                      // Windows' default clock: 15.625 ms, here 16.
                      PaceCase{"hz60_coarse_timers", 60, 16, 17, 16, 60},
                      PaceCase{"hz30_coarse_timers", 30, 16, 34, 32, 30},
                      PaceCase{"hz50_coarse_timers", 50, 16, 20, 16, 50},
                      // Nothing to gain below the system's least interval.
                      PaceCase{"hz144_coarse_timers", 144, 16, 7, 7, 144},
                      // A display that holds presentations: 4 refreshes of
                      // 60 Hz a timer message, 8 of 144 Hz, 2 of 30 Hz, or
                      // as few as the display can hold.
                      PaceCase{"hz60_held", 60, 0, 67, 67, 60, 16},
                      PaceCase{"hz144_held", 144, 0, 56, 56, 144, 16},
                      PaceCase{"hz30_held", 30, 0, 67, 67, 30, 16},
                      PaceCase{"hz60_held_two", 60, 0, 34, 34, 60, 2}),
    [](const ::testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

// A loop held up for a second (here: the timer stopped while the clock
// runs on) does not make up every tick it missed at once: the next timer
// message runs ticksPerTimerLimit ticks and lets the rest go, and the clock
// goes on from there.
TEST_F(WindowTest, AHeldUpLoopRunsAtMostTheLimitOfTicksAtOnce) {
    headlessSetRefreshRate(60);
    session.saverSeed = paceSeed;
    HWND window = startPreview(reinterpret_cast<HWND>(0x1234), RECT{0, 0, 96, 72});
    session.saverSeed = clockSeed;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(KillTimer(window, session.timerId));
    MazeEngine reference;
    reference.setUp(96, 72, MazeView::preview, paceSeed());
    auto sameFrames = [&reference, this]() {
        return memcmp(reference.frameImage.pixels(), session.saverEngine.frameImage.pixels(),
                      size_t(reference.frameImage.rowBytes()) * 72u) == 0;
    };
    struct Step {
        uint32_t wait;   // ms on the clock before the timer message
        uint64_t ticks;  // ticks it runs
    };
    const Step steps[] = {{1000, ticksPerTimerLimit}, {0, 0}, {17, 3}, {20, 4}};
    for (const Step& step : steps) {
        headlessRunFor(step.wait);
        SendMessageA(window, WM_TIMER, session.timerId, 0);
        for (uint64_t i = 0; i < step.ticks; ++i) reference.mazeTick(nullptr);
        EXPECT_TRUE(sameFrames()) << "after waiting " << step.wait << " ms";
        EXPECT_TRUE(showsFrameOf(window, session.saverEngine)) << "after waiting " << step.wait << " ms";
    }
    reference.releaseImages();
}

// Where the message loop keeps the clock (the Windows build), it sleeps for
// timeToNextRefresh and then ticks the window. Sleeps that end only at the
// system's clock interrupts (Windows: every 15.6 ms, here 16) must still give
// one picture per refresh, never two in one; sleeps that end on time (Wine)
// one per refresh with no shortening. Modelled here on the headless clock
// with the window's timer killed: a sleep of n ms ends at the first
// interrupt at least n ms away.
struct SleepCase {
    const char* name;
    int refreshRate;
    uint32_t granularity;  // of the system's clock, ms; 0: exact
    UINT finalInterval;    // the longest sleep the clock asks for at the end
};

void PrintTo(const SleepCase& c, std::ostream* out) { *out << c.name; }

class SleepingLoopTest : public HostTest, public ::testing::WithParamInterface<SleepCase> {};

TEST_P(SleepingLoopTest, OnePictureEachRefresh) {
    const SleepCase& test = GetParam();
    headlessSetRefreshRate(test.refreshRate);
    session.saverSeed = paceSeed;
    HWND window = startPreview(reinterpret_cast<HWND>(0x1234), RECT{0, 0, 96, 72});
    session.saverSeed = clockSeed;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(KillTimer(window, session.timerId));
    session.timerId = 0;
    const uint64_t start = headlessTime();
    // Past the first maze's seeding, on the worker thread.
    while (session.saverEngine.phase() == MazePhase::awaitingMaze && headlessTime() - start < 20000) {
        headlessRunFor(1);
        session.tick(window);
    }
    ASSERT_NE(session.saverEngine.phase(), MazePhase::awaitingMaze);
    const uint64_t from = headlessTime();
    const int presentsBefore = headlessPresentCount(window);
    int64_t lastRefresh = -1;
    int sleeps = 0;
    while (headlessTime() - from < 10000) {
        const DWORD wait = timeToNextRefresh(session.tickClock);
        ASSERT_GE(wait, 1u);
        ASSERT_LE(wait, session.tickClock.timerInterval);
        uint64_t end = headlessTime() + wait;
        if (test.granularity) end = (end + test.granularity - 1) / test.granularity * test.granularity;
        headlessRunFor(uint32_t(end - headlessTime()));
        ++sleeps;
        const int seen = headlessPresentCount(window);
        session.tick(window);
        if (headlessPresentCount(window) == seen) continue;
        const int64_t refresh = int64_t(headlessTime() - start) * test.refreshRate / 1000;
        ASSERT_GT(refresh, lastRefresh) << "two pictures in one refresh, at " << headlessTime() - start;
        lastRefresh = refresh;
    }
    const int presents = headlessPresentCount(window) - presentsBefore;
    const int refreshes = 10 * test.refreshRate;
    // The walker shows something new nearly every refresh, and a sleep that
    // overshot its refresh would lose that refresh's picture.
    EXPECT_GE(presents, refreshes * 9 / 10) << sleeps << " sleeps";
    EXPECT_LE(sleeps, refreshes + refreshes / 10);
    EXPECT_EQ(test.finalInterval, session.tickClock.timerInterval);
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, SleepingLoopTest,
    ::testing::Values(SleepCase{"hz60_exact", 60, 0, 17}, SleepCase{"hz144_exact", 144, 0, 7},
                      SleepCase{"hz60_coarse", 60, 16, 17}, SleepCase{"hz50_coarse", 50, 16, 20},
                      SleepCase{"hz30_coarse", 30, 16, 34}),
    [](const ::testing::TestParamInfo<SleepCase>& info) { return std::string(info.param.name); });

using hostCases::MoveCase;
using hostCases::moveCases;

class MouseMoveTest : public HostTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MouseMoveTest, ClosesOnlyWhenBothDirectionsExceedThree) {
    const MoveCase& test = GetParam();
    HWND window = startFullScreen(test.savedX, test.savedY);
    for (size_t i = 0; i < test.moves.size(); ++i) {
        headlessMouseMove(test.moves[i].first, test.moves[i].second);
        headlessPump();
        if (i + 1 < test.moves.size()) {
            ASSERT_TRUE(alive(window)) << test.name << " move " << i;
        }
    }
    // No password value: a close request ends the saver.
    EXPECT_EQ(!alive(window), test.closes) << test.name;
}

INSTANTIATE_TEST_SUITE_P(Moves, MouseMoveTest, ::testing::ValuesIn(moveCases));

// Where the pointer's place cannot be read at start (a Wayland compositor
// tells it only once the pointer is over the saver), the first move's place
// stands for it: moves near it do not close the saver, however many.
TEST_F(WindowTest, FirstMoveStandsForThePlaceAtStartWhenItCannotBeRead) {
    headlessCursorUnknown(true);
    HWND window = startFullScreen(0, 0);
    for (int i = 0; i < 20; ++i) {
        headlessMouseMove(200 + i % 4, 150 - i % 4);
        headlessPump();
        ASSERT_TRUE(alive(window)) << "move " << i;
    }
    headlessMouseMove(204, 146);
    headlessPump();
    EXPECT_FALSE(alive(window));
}

TEST_F(WindowTest, MoveCountWrapsAndIgnoresSixAgain) {
    HWND window = startFullScreen(100, 100);
    session.mouseMoveCount = 65534;
    headlessMouseMove(300, 300);  // count 65535: tested, closes
    headlessPump();
    EXPECT_FALSE(alive(window));

    headlessStart();
    window = startFullScreen(100, 100);
    session.mouseMoveCount = 65535;
    for (int i = 0; i < 7; ++i) {  // 0, then 1 .. 6: all ignored
        headlessMouseMove(300, 300);
        headlessPump();
        ASSERT_TRUE(alive(window)) << i;
    }
    EXPECT_EQ(session.mouseMoveCount, 6);
    headlessMouseMove(300, 300);
    headlessPump();
    EXPECT_FALSE(alive(window));
}

TEST_F(WindowTest, RefusedCloseRestoresCursorAndRestartsCount) {
    setPasswordValue({1, 0, 0, 0});
    useComponents(componentsWithExports);
    passwordDialog.answer = 0;
    HWND window = startFullScreen(50, 60);
    for (int i = 0; i < 7; ++i) headlessMouseMove(200 + i, 200);
    headlessPump();
    ASSERT_TRUE(alive(window));
    EXPECT_EQ(passwordDialog.calls, 1);
    EXPECT_EQ(passwordDialog.window, window);
    EXPECT_EQ(session.mouseMoveCount, 0);
    const HeadlessCursorCall& last = headlessCursorCalls().back();
    EXPECT_EQ(last.kind, cursorSet);
    EXPECT_EQ(last.x, 50);
    EXPECT_EQ(last.y, 60);
    EXPECT_EQ(headlessCursor().x, 50);
    EXPECT_FALSE(headlessCursorVisible());
    // Six more moves are ignored again; the seventh asks again.
    for (int i = 0; i < 6; ++i) headlessMouseMove(300, 300);
    headlessPump();
    EXPECT_EQ(passwordDialog.calls, 1);
    headlessMouseMove(300, 300);
    headlessPump();
    EXPECT_EQ(passwordDialog.calls, 2);
    passwordDialog.answer = 1;
    headlessInput(WM_KEYDOWN, 0x20, 0);
    headlessPump();
    EXPECT_FALSE(alive(window));
}

using hostCases::InputCase;
using hostCases::inputCases;

class InputTest : public HostTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(InputTest, FullScreenClosesOnKeysAndMainButtonsOnly) {
    HWND window = startFullScreen();
    headlessInput(GetParam().message, 0, 0);
    headlessPump();
    EXPECT_EQ(!alive(window), GetParam().closesFullScreen);
}

TEST_P(InputTest, PreviewIgnoresAllInput) {
    HWND window = startPreview(reinterpret_cast<HWND>(0x55), RECT{0, 0, 80, 60});
    headlessInput(GetParam().message, 0, 0);
    for (int i = 0; i < 10; ++i) headlessMouseMove(300 + i, 300 + i);
    headlessPump();
    EXPECT_TRUE(alive(window));
    EXPECT_EQ(session.mouseMoveCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Messages, InputTest, ::testing::ValuesIn(inputCases));

TEST_F(WindowTest, PreviewCloseDestroysAtOnceWithoutPasswordCheck) {
    setPasswordValue({1, 0, 0, 0});
    HWND window = startPreview(reinterpret_cast<HWND>(0x55), RECT{0, 0, 80, 60});
    PostMessageA(window, WM_CLOSE, 0, 0);
    headlessPump();
    EXPECT_FALSE(alive(window));
    EXPECT_EQ(logIndex("RegCreateKeyExA"), -1);
    EXPECT_TRUE(headlessMessageBoxes().empty());
    int code = -1;
    EXPECT_TRUE(headlessQuitSeen(&code));
    EXPECT_EQ(code, 0);
}

TEST_F(WindowTest, PreviewEndsWhenParentWindowGoes) {
    HWND parent = reinterpret_cast<HWND>(0x56);
    HWND window = startPreview(parent, RECT{0, 0, 80, 60});
    headlessRunFor(20);
    headlessRemoveForeignWindow(parent);
    EXPECT_FALSE(alive(window));
    headlessPump();
    EXPECT_TRUE(headlessQuitSeen(nullptr));
}

TEST_F(WindowTest, SysCommandIsSwallowedInBothModes) {
    for (int preview = 0; preview < 2; ++preview) {
        headlessStart();
        HWND window = preview ? startPreview(reinterpret_cast<HWND>(0x57), RECT{0, 0, 80, 60})
                              : startFullScreen();
        for (WPARAM command : {WPARAM(SC_CLOSE), WPARAM(SC_SCREENSAVE), WPARAM(0)}) {
            EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, command, 0), 0);
            headlessPump();
            EXPECT_TRUE(alive(window)) << preview << " " << command;
        }
    }
}

TEST_F(WindowTest, TeardownOrderInFullScreen) {
    HWND window = startFullScreen();
    headlessRunFor(50);
    size_t before = headlessLog().size();
    PostMessageA(window, WM_CLOSE, 0, 0);
    PostMessageA(window, WM_CLOSE, 0, 0);  // finds no window
    headlessPump();
    std::vector<std::string> after(headlessLog().begin() + long(before), headlessLog().end());
    std::vector<std::string> expected = {"RegCreateKeyExA", "RegQueryValueExA", "RegCloseKey",
                                         "DestroyWindow",   "KillTimer",        "ShowCursor 0",
                                         "PostQuitMessage 0"};
    EXPECT_EQ(after, expected);
    EXPECT_EQ(session.saverEngine.frameImage.pixels(), nullptr);
    EXPECT_EQ(session.saverEngine.trailImage.pixels(), nullptr);
    EXPECT_EQ(session.saverEngine.pathMask.buffer(), nullptr);
    EXPECT_TRUE(headlessTimers().empty());
    EXPECT_TRUE(headlessCursorVisible());
}

TEST_F(WindowTest, PreviewTeardownShowsCursorToo) {
    HWND window = startPreview(reinterpret_cast<HWND>(0x58), RECT{0, 0, 80, 60});
    DestroyWindow(window);
    const std::vector<HeadlessCursorCall>& calls = headlessCursorCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, cursorShow);
    EXPECT_EQ(calls[0].count, 1);
}

}  // namespace
