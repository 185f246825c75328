#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/maze/engine_fixture.h"

namespace {

class Tick : public ::testing::Test {
protected:
    void TearDown() override { stopEngine(); }
};

TEST_F(Tick, PresentsTheWholeFrameBottomRowFirst) {
    startEngine(101, 77, MazeView::fullScreen, 5);
    engine.mazeTick(nullptr);
    EXPECT_EQ(lastPresented.calls, 1);
    EXPECT_EQ(lastPresented.frame.bits, engine.frameImage.pixels());
    EXPECT_EQ(lastPresented.frame.bits, engine.frameImage.rowPointer(76));
    EXPECT_EQ(lastPresented.frame.width, 101);
    EXPECT_EQ(lastPresented.frame.height, 77);
    EXPECT_EQ(lastPresented.frame.rowBytes, 304);
    // The first frame of a maze is new everywhere.
    EXPECT_EQ(lastPresented.changed.left, 0);
    EXPECT_EQ(lastPresented.changed.top, 0);
    EXPECT_EQ(lastPresented.changed.right, 100);
    EXPECT_EQ(lastPresented.changed.bottom, 76);
}

// Every window too small for a lattice shows black and never walks; every
// other one grows without a red pixel and never hangs.
TEST_F(Tick, EverySmallWindowIsSafe) {
    for (MazeView view : {MazeView::preview, MazeView::fullScreen})
        for (int32_t w = 1; w <= 64; ++w)
            for (int32_t h = 1; h <= 64; ++h) {
                startEngine(w, h, view, uint32_t(w * 131 + h));
                const bool lattice = engine.mazeState.columns > 0 && engine.mazeState.rows > 0;
                for (int t = 0; t < 25; ++t) {
                    const int presentedBefore = lastPresented.calls;
                    engine.mazeTick(nullptr);
                    // Every tick presents, once for each area it changed.
                    ASSERT_GT(lastPresented.calls, presentedBefore) << w << "x" << h;
                    if (!lattice) {
                        ASSERT_TRUE(isAllBlack(engine.frameImage)) << w << "x" << h << " " << view;
                        ASSERT_EQ(engine.phase(), MazePhase::building);
                    } else {
                        ASSERT_FALSE(hasRedPixel(engine.frameImage)) << w << "x" << h;
                    }
                }
                stopEngine();
            }
}

TEST_F(Tick, ImagesWithoutStoreNeverWalk) {
    startEngine(320, 240, MazeView::fullScreen, 3);
    engine.frameImage.release();
    engine.trailImage.release();
    engine.startMaze();
    for (int t = 0; t < 50; ++t) engine.mazeTick(nullptr);
    EXPECT_EQ(lastPresented.calls, 0);  // no store, nothing to show
    EXPECT_EQ(engine.phase(), MazePhase::building);
    EXPECT_EQ(engine.pathMask.buffer(), nullptr);
}

TEST_F(Tick, StartMazeLeavesOnlyBorderAndSeedWallsOnTheLattice) {
    for (uint32_t seed = 0; seed < 20; ++seed) {
        startEngine(240, 180, MazeView::fullScreen, seed);
        const MazeState& s = engine.mazeState;
        EXPECT_FALSE(hasRedPixel(engine.frameImage));
        for (int32_t y = 0; y < 180; ++y)
            for (int32_t x = 0; x < 240; ++x) {
                const Rgb c = pixelAt(engine.frameImage, x, y);
                const bool inMaze = x >= s.marginX && y >= s.marginY && x < s.marginX + s.mazeWidth &&
                                    y < s.marginY + s.mazeHeight;
                const bool onLattice = inMaze && ((x - s.marginX) % s.cellPitch == 0 ||
                                                  (y - s.marginY) % s.cellPitch == 0);
                if (!onLattice) {
                    ASSERT_EQ(c, (Rgb{0, 0, 0})) << x << "," << y;
                } else {
                    ASSERT_TRUE(c == (Rgb{0, 0, 0}) || c == (Rgb{255, 255, 255}));
                }
            }
        // The scan stops on the first unconnected interior post in raster order.
        bool found = false;
        for (int32_t j = 1; j < s.rows && !found; ++j)
            for (int32_t i = 1; i < s.columns && !found; ++i) {
                const int32_t x = s.marginX + i * s.cellPitch, y = s.marginY + j * s.cellPitch;
                if (pixelAt(engine.frameImage, x, y).red == 0) {
                    found = true;
                    EXPECT_EQ(s.scanX, x);
                    EXPECT_EQ(s.scanY, y);
                }
            }
        if (!found) {
            EXPECT_GE(s.scanY, s.marginY + s.mazeHeight - 1);
        }
        EXPECT_EQ(s.headX, s.scanX);
        EXPECT_EQ(s.headY, s.scanY);
        stopEngine();
    }
}

uint32_t seedForCorridor15At1024() {
    MazeEngine random;
    for (uint32_t seed = 0;; ++seed) {
        random.setRandomState(seed);
        int32_t d = 5 + int32_t(random.unitRandom() * 30);
        if (2 * (d / 2) + 1 == 15) return seed;
    }
}

TEST_F(Tick, CorridorFifteenAt1024By768) {
    startEngine(1024, 768, MazeView::fullScreen, seedForCorridor15At1024());
    ASSERT_EQ(engine.mazeState.corridorWidth, 15);
    int64_t ticks = 0;
    while (engine.phase() != MazePhase::walking) {
        engine.mazeTick(nullptr);
        ASSERT_LT(++ticks, 5000);
    }
    // Completion: walker on the centre of cell (0, 0), exit open at x 863 from
    // y 632 to 647, the post above it white.
    EXPECT_EQ(engine.mazeState.walkerX, 167);
    EXPECT_EQ(engine.mazeState.walkerY, 127);
    for (int32_t y = 632; y <= 647; ++y) EXPECT_EQ(pixelAt(engine.frameImage, 863, y), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixelAt(engine.frameImage, 863, 631), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixelAt(engine.frameImage, 159, 120), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixelAt(engine.frameImage, 863, 119), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixelAt(engine.frameImage, 159, 647), (Rgb{255, 255, 255}));
    EXPECT_TRUE(imagesEqual(engine.frameImage, engine.trailImage));

    // First walking tick: the walker stays and glows over its trail pixel.
    engine.mazeTick(nullptr);
    EXPECT_EQ(engine.mazeState.walkerX, 167);
    EXPECT_EQ(engine.mazeState.walkerY, 127);
    EXPECT_EQ(engine.mazeState.walkerStepsLeft, 16);
    EXPECT_EQ(pixelAt(engine.frameImage, 167, 127), (Rgb{144, 255, 255}));
    for (int32_t dx : {-2, -1, 1, 2}) EXPECT_EQ(pixelAt(engine.frameImage, 167 + dx, 127), (Rgb{144, 192, 192}));
    EXPECT_EQ(pixelAt(engine.trailImage, 167, 127), (Rgb{0, 255, 255}));
    EXPECT_EQ(pixelAt(engine.trailImage, 168, 127), (Rgb{0, 0, 0}));
    // The chosen way is right if that midpoint was open, else down; either
    // way it now reads blocked.
    EXPECT_TRUE(engine.mazeState.walkerDirection == 1 || engine.mazeState.walkerDirection == 2);
    const int32_t px = engine.mazeState.walkerDirection == 1 ? 175 : 167;
    const int32_t py = engine.mazeState.walkerDirection == 1 ? 127 : 135;
    EXPECT_EQ(engine.pathMask.testBit(px, py), 1);

    int32_t lastX = 0;
    while (engine.phase() == MazePhase::walking) {
        lastX = engine.mazeState.walkerX;
        engine.mazeTick(nullptr);
        ASSERT_LT(++ticks, 200000);
    }
    // Restart on the 11th pixel of the exit move: 865 is the last x allowed.
    EXPECT_EQ(lastX, 865);
    EXPECT_EQ(engine.mazeState.walkerX, 866);
    EXPECT_EQ(engine.mazeState.walkerY, 639);
}

}  // namespace

namespace {

// A device that keeps what it was shown, like a window between repaints: it
// takes only the changed part of each frame.
std::vector<uint8_t> screen;
int32_t screenWidth = 0, screenHeight = 0;
int64_t pixelsSent = 0;

void keepChanged(MazeDevice, const MazeFrame& frame, const FrameArea& changed) {
    EXPECT_EQ(frame.width, screenWidth);
    EXPECT_EQ(frame.height, screenHeight);
    if (changed.empty()) return;
    EXPECT_TRUE(changed.left >= 0 && changed.top >= 0 && changed.right < screenWidth &&
                changed.bottom < screenHeight);
    for (int32_t y = changed.top; y <= changed.bottom; ++y) {
        // Picture row y is stored row height - 1 - y.
        const uint8_t* row = frame.bits + size_t(frame.height - 1 - y) * size_t(frame.rowBytes);
        const size_t width = size_t(changed.right - changed.left + 1);
        std::memcpy(&screen[(size_t(y) * size_t(screenWidth) + size_t(changed.left)) * 3],
                    row + 3 * changed.left, 3 * width);
    }
    pixelsSent += int64_t(changed.right - changed.left + 1) * (changed.bottom - changed.top + 1);
}

bool screenShowsFrame() {
    for (int32_t y = 0; y < screenHeight; ++y)
        if (std::memcmp(&screen[size_t(y) * size_t(screenWidth) * 3], engine.frameImage.rowPointer(y),
                        size_t(screenWidth) * 3) != 0)
            return false;
    return true;
}

TEST(ChangedOnly, PresentsTheSameScreenAsWholeFrames) {
    struct Case {
        int32_t width, height;
        MazeView view;
        uint32_t seed;
    };
    for (const Case& c : {Case{160, 120, MazeView::fullScreen, 8}, Case{152, 112, MazeView::preview, 3},
                          Case{97, 203, MazeView::fullScreen, 42}, Case{30, 30, MazeView::fullScreen, 6}}) {
        screenWidth = c.width;
        screenHeight = c.height;
        screen.assign(size_t(c.width) * size_t(c.height) * 3, 0x55);
        pixelsSent = 0;
        startEngine(c.width, c.height, c.view, c.seed);
        engine.framePresenter = keepChanged;
        int restarts = 0;
        for (int tick = 0; tick < 4000 && restarts < 2; ++tick) {
            const uint64_t restartsBefore = engine.restarts();
            engine.mazeTick(nullptr);
            restarts += int(engine.restarts() - restartsBefore);
            ASSERT_TRUE(screenShowsFrame()) << c.width << "x" << c.height << " tick " << tick;
        }
        // Far less than a whole frame per tick goes out.
        EXPECT_LT(pixelsSent, int64_t(c.width) * c.height * 400);
        stopEngine();
    }
}

// The screen equals the frame everywhere but in the area still to go out.
bool screenShowsFrameOutside(const FrameArea& pending) {
    for (int32_t y = 0; y < screenHeight; ++y) {
        const uint8_t* shown = &screen[size_t(y) * size_t(screenWidth) * 3];
        const uint8_t* row = engine.frameImage.rowPointer(y);
        for (int32_t x = 0; x < screenWidth; ++x) {
            if (x >= pending.left && x <= pending.right && y >= pending.top && y <= pending.bottom)
                continue;
            if (std::memcmp(shown + 3 * x, row + 3 * x, 3) != 0) return false;
        }
    }
    return true;
}

int64_t largestPresented = 0;
void keepChangedAndMeasure(MazeDevice device, const MazeFrame& frame, const FrameArea& changed) {
    keepChanged(device, frame, changed);
    if (!changed.empty())
        largestPresented = std::max(largestPresented, int64_t(changed.right - changed.left + 1) *
                                                          (changed.bottom - changed.top + 1));
}

// With a limit on the pixels of one presentation, a new maze, a completion
// and an erased screen go out band by band over a few ticks; whatever is not
// out yet is in the pending area, and the screen catches up with the frame.
TEST(ChangedOnly, LargeChangesGoOutInBands) {
    struct Case {
        int32_t width, height;
        uint32_t seed;
        int64_t limit;
        bool smallChanges;  // every tick's own change is under the limit
    };
    // Limits far under a tick's change (one row, one pixel) send nearly
    // every change through the bands.
    for (const Case& c : {Case{160, 120, 8, 1500, true}, Case{97, 203, 42, 97, false},
                          Case{200, 150, 5, 1, false}}) {
        screenWidth = c.width;
        screenHeight = c.height;
        screen.assign(size_t(c.width) * size_t(c.height) * 3, 0x55);
        largestPresented = 0;
        startEngine(c.width, c.height, MazeView::fullScreen, c.seed);
        engine.framePresenter = keepChangedAndMeasure;
        engine.presentPixelLimit = c.limit;
        int restarts = 0, ticksBehind = 0, mostTicksBehind = 0;
        for (int tick = 0; tick < 6000 && restarts < 2; ++tick) {
            const uint64_t restartsBefore = engine.restarts();
            engine.mazeTick(nullptr);
            restarts += int(engine.restarts() - restartsBefore);
            ASSERT_TRUE(screenShowsFrameOutside(engine.pendingArea()))
                << c.width << "x" << c.height << " tick " << tick;
            ticksBehind = engine.pendingArea().empty() ? 0 : ticksBehind + 1;
            mostTicksBehind = std::max(mostTicksBehind, ticksBehind);
            if (engine.pendingArea().empty()) {
                ASSERT_TRUE(screenShowsFrame()) << "tick " << tick;
            }
        }
        EXPECT_EQ(restarts, 2);
        // A band is at most the limit, or one row when a row is more; a
        // small change may go out with it.
        if (c.smallChanges) {
            EXPECT_LE(largestPresented, c.limit * 9 / 4 + c.width);
        }
        // Whole frames went out in parts, never more than a frame's rows of
        // ticks behind.
        EXPECT_GT(mostTicksBehind, 1);
        EXPECT_LE(mostTicksBehind, c.height);
        // Erased: the whole screen is back once the bands have gone out.
        std::fill(screen.begin(), screen.end(), uint8_t(0));
        engine.damageWholeFrame();
        engine.mazeTick(nullptr);
        for (int tick = 0; tick < c.height && !engine.pendingArea().empty(); ++tick) engine.mazeTick(nullptr);
        EXPECT_TRUE(engine.pendingArea().empty());
        EXPECT_TRUE(screenShowsFrame());
        stopEngine();
    }
}

TEST(ChangedOnly, WholeFrameAfterTheContentsWereLost) {
    screenWidth = 120;
    screenHeight = 90;
    screen.assign(size_t(120 * 90 * 3), 0);
    startEngine(120, 90, MazeView::fullScreen, 4);
    engine.framePresenter = keepChanged;
    for (int tick = 0; tick < 50; ++tick) engine.mazeTick(nullptr);
    ASSERT_TRUE(screenShowsFrame());
    std::fill(screen.begin(), screen.end(), uint8_t(0));  // erased, as after an expose
    engine.damageWholeFrame();
    engine.mazeTick(nullptr);
    EXPECT_TRUE(screenShowsFrame());
    stopEngine();
}

}  // namespace

namespace {

// Mazes and solutions made elsewhere, here on the test's own thread and
// ready only `waits` looks later: the preparation the saver's worker threads
// do (prepareNext, startMaze on a second engine, adoptMaze), without threads.
class LaterElsewhere : public MazeElsewhere {
public:
    explicit LaterElsewhere(int waits) : waits(waits) {}
    ~LaterElsewhere() { next.releaseImages(); }

    bool takeMaze(MazeEngine& engine) override {
        // Nothing is drawn from the generator between a completion and the
        // walker's exit, so preparing now gives the maze a restart in the
        // tick would start.
        if (!preparing) {
            engine.prepareNext(next);
            next.startMaze();
            preparing = true;
            looksLeft = waits;
        }
        if (looksLeft-- > 0) return false;
        preparing = false;
        engine.adoptMaze(next);
        return true;
    }
    bool beginSolving(MazeEngine& engine) override {
        engine.solveMaze();
        solveLooksLeft = waits;
        return true;
    }
    bool solutionReady(MazeEngine&) override { return solveLooksLeft-- <= 0; }

private:
    const int waits;
    MazeEngine next;
    bool preparing = false;
    int looksLeft = 0, solveLooksLeft = 0;
};

int presentations;
void countPresentation(MazeDevice, const MazeFrame&, const FrameArea&) { ++presentations; }

// An engine whose mazes and solutions come from elsewhere passes through
// every phase in order, counts a restart when the next maze is in place,
// and presents exactly the frames of an engine that does everything in its
// own ticks (ticks that wait present nothing).
TEST(Phases, ALifeMadeElsewhereGoesThroughEveryPhaseWithTheFramesOfOneMadeInTheTicks) {
    const int32_t width = 120, height = 90;
    const uint32_t seed = 11;
    MazeEngine reference;
    reference.setUp(width, height, MazeView::fullScreen, seed);
    LaterElsewhere later(3);
    MazeEngine elsewhere;
    elsewhere.framePresenter = countPresentation;
    elsewhere.setUpAwaiting(width, height, MazeView::fullScreen, seed);
    elsewhere.makeElsewhere(&later);
    presentations = 0;

    std::vector<MazePhase> passed = {elsewhere.phase()};
    int waitingTicks = 0;
    for (int tick = 0; tick < 100000 && reference.restarts() < 2; ++tick) {
        const MazePhase before = elsewhere.phase();
        const uint64_t restartsBefore = elsewhere.restarts();
        const int presented = presentations;
        elsewhere.mazeTick(nullptr);
        const MazePhase now = elsewhere.phase();
        if (now != passed.back()) passed.push_back(now);
        // A restart is counted on the tick that puts the next maze in place.
        const bool restarted = elsewhere.restarts() != restartsBefore;
        ASSERT_EQ(restarted, before == MazePhase::awaitingMaze && now == MazePhase::building &&
                                 passed.size() > 2)
            << "tick " << tick;
        if (presentations == presented) {
            ++waitingTicks;
            continue;
        }
        reference.mazeTick(nullptr);
        ASSERT_TRUE(imagesEqual(elsewhere.frameImage, reference.frameImage)) << "tick " << tick;
        ASSERT_EQ(elsewhere.restarts(), reference.restarts()) << "tick " << tick;
    }
    EXPECT_EQ(elsewhere.restarts(), 2u);
    const std::vector<MazePhase> life = {MazePhase::building, MazePhase::awaitingSolution,
                                         MazePhase::walking, MazePhase::awaitingMaze};
    std::vector<MazePhase> expected = {MazePhase::awaitingMaze};
    for (int lives = 0; lives < 2; ++lives) expected.insert(expected.end(), life.begin(), life.end());
    expected.push_back(MazePhase::building);
    EXPECT_EQ(passed, expected);
    // Three looks for each maze (the first and two restarts) and each of
    // the two solutions.
    EXPECT_EQ(waitingTicks, 3 * (3 + 2));

    // Taken away while a solution is awaited, the walker sets out at once.
    while (elsewhere.phase() != MazePhase::awaitingSolution) elsewhere.mazeTick(nullptr);
    elsewhere.makeElsewhere(nullptr);
    EXPECT_EQ(elsewhere.phase(), MazePhase::walking);
    reference.releaseImages();
    elsewhere.releaseImages();
}

}  // namespace

namespace {

// A device that keeps what it was shown (the screen above) and counts, for
// each presentation, the areas and pixels it was handed and the rectangle
// around them: what one rectangle per presentation would have sent.
struct AreaCounts {
    int calls = 0, mostCalls = 0;
    int64_t pixels = 0, aroundPixels = 0;
    FrameArea around{0, 0, -1, -1};
    std::vector<FrameArea> areas;  // of the last presentation
};
AreaCounts counts;

int64_t pixelsIn(const FrameArea& a) {
    return a.empty() ? 0 : int64_t(a.right - a.left + 1) * (a.bottom - a.top + 1);
}

void keepAndCountAreas(MazeDevice device, const MazeFrame& frame, const FrameArea& changed) {
    keepChanged(device, frame, changed);
    ++counts.calls;
    if (changed.empty()) return;
    counts.areas.push_back(changed);
    counts.pixels += pixelsIn(changed);
    counts.around = counts.around.joined(changed);
}

// One presentation: the counts of this one start afresh.
void presentCounting() {
    counts.calls = 0;
    counts.areas.clear();
    counts.around = {0, 0, -1, -1};
    engine.presentFrame(nullptr);
    counts.mostCalls = std::max(counts.mostCalls, counts.calls);
    counts.aroundPixels += pixelsIn(counts.around);
}

// The saver runs several ticks and then presents once: the walls of those
// ticks lie far apart, and the areas handed over must still hold every
// pixel that changed. After each presentation the screen is the frame
// (but for the bands still to go out), through builds, completions, walks
// and restarts; each presentation makes at most damageAreaLimit calls (one
// more for a band), and while walls grow the areas carry far fewer pixels
// than one rectangle around them would.
TEST(DamageAreas, CoverEveryChangedPixelOfTicksPresentedTogether) {
    struct Case {
        int32_t width, height;
        MazeView view;
        uint32_t seed;
        int ticksPerPresentation;
        int64_t limit;
        // The most pixels sent while walls grow, against one rectangle each
        // (0: not checked; bands under a small limit carry nearly all).
        int64_t percentOfAround;
    };
    for (const Case& c : {Case{160, 120, MazeView::fullScreen, 8, 1, 0, 0},
                          Case{152, 112, MazeView::preview, 3, 4, 0, 0},
                          Case{640, 480, MazeView::fullScreen, 1767000746, 4, 0, 50},
                          Case{640, 480, MazeView::fullScreen, 21, 13, 0, 50},
                          Case{800, 600, MazeView::fullScreen, 1700000997, 40, 0, 50},
                          Case{640, 480, MazeView::fullScreen, 1767000747, 4, 20000, 50},
                          Case{97, 203, MazeView::fullScreen, 42, 7, 97, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " seed " << c.seed
                                          << " ticks " << c.ticksPerPresentation);
        screenWidth = c.width;
        screenHeight = c.height;
        screen.assign(size_t(c.width) * size_t(c.height) * 3, 0x55);
        counts = AreaCounts();
        startEngine(c.width, c.height, c.view, c.seed);
        engine.framePresenter = keepAndCountAreas;
        engine.presentPixelLimit = c.limit;
        int64_t buildPixels = 0, buildAround = 0;
        for (int presentation = 0; presentation < 200000 && engine.restarts() < 2; ++presentation) {
            const MazePhase phase = engine.phase();
            const bool bandsBefore = !engine.pendingArea().empty();
            for (int t = 0; t < c.ticksPerPresentation; ++t) engine.advanceTick();
            const int64_t pixelsBefore = counts.pixels, aroundBefore = counts.aroundPixels;
            presentCounting();
            ASSERT_TRUE(screenShowsFrameOutside(engine.pendingArea())) << "presentation " << presentation;
            if (engine.pendingArea().empty()) {
                ASSERT_TRUE(screenShowsFrame()) << "presentation " << presentation;
            }
            // Wall growth only: a new maze is the whole frame whatever is sent.
            if (phase == MazePhase::building && engine.phase() == MazePhase::building &&
                !bandsBefore && engine.pendingArea().empty() && counts.around.left >= 0 &&
                pixelsIn(counts.around) < int64_t(c.width) * c.height) {
                buildPixels += counts.pixels - pixelsBefore;
                buildAround += counts.aroundPixels - aroundBefore;
            }
        }
        EXPECT_EQ(engine.restarts(), 2u);
        EXPECT_GE(counts.mostCalls, 1);
        EXPECT_LE(counts.mostCalls, MazeEngine::damageAreaLimit + (c.limit > 0 ? 1 : 0));
        if (c.percentOfAround) {
            ASSERT_GT(buildAround, 0);
            EXPECT_LE(buildPixels * 100, buildAround * c.percentOfAround)
                << buildPixels << " pixels in areas, " << buildAround << " in one rectangle each";
        }
        stopEngine();
    }
}

// Areas that lie apart go out apart; with more of them than the list holds,
// the two whose join adds the fewest pixels are joined; the whole frame
// takes in everything before and after it.
TEST(DamageAreas, FullListJoinsThePairThatAddsLeastAndWholeFrameTakesAll) {
    const int32_t side = 400;
    screenWidth = screenHeight = side;
    screen.assign(size_t(side) * side * 3, 0x55);
    counts = AreaCounts();
    startEngine(side, side, MazeView::fullScreen, 5);
    engine.framePresenter = keepAndCountAreas;
    engine.presentPixelLimit = 0;
    presentCounting();  // the new maze
    ASSERT_TRUE(screenShowsFrame());
    // Single pixels on a diagonal, 20 apart (any two joined would add at
    // least 439 pixels), but the ninth only 17 past the eighth (a join of
    // those two adds 322); then one more far from all, which does not fit.
    auto damagePixel = [](int32_t x, int32_t y) { engine.damageFrame(x, y, x, y); };
    std::vector<FrameArea> expected;
    for (int32_t i = 0; i < MazeEngine::damageAreaLimit; ++i) {
        const int32_t at = i == 8 ? 157 : 20 * i;
        damagePixel(at, at);
        if (i != 7 && i != 8) expected.push_back({at, at, at, at});
    }
    expected.push_back({140, 140, 157, 157});
    damagePixel(399, 0);
    expected.push_back({399, 0, 399, 0});
    // A pixel's colour changed behind the engine's back at each place, so
    // the screen shows whether it went out.
    for (const FrameArea& a : expected) engine.frameImage.setPixel(a.right, a.bottom, 1, 2, 3);
    presentCounting();
    auto order = [](const FrameArea& a, const FrameArea& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    };
    std::sort(expected.begin(), expected.end(), order);
    std::sort(counts.areas.begin(), counts.areas.end(), order);
    ASSERT_EQ(counts.areas.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(counts.areas[i].left, expected[i].left) << i;
        EXPECT_EQ(counts.areas[i].top, expected[i].top) << i;
        EXPECT_EQ(counts.areas[i].right, expected[i].right) << i;
        EXPECT_EQ(counts.areas[i].bottom, expected[i].bottom) << i;
    }
    EXPECT_TRUE(screenShowsFrame());

    // Scattered changes, the whole frame, more changes: one area, all of it.
    damagePixel(3, 3);
    damagePixel(300, 20);
    engine.damageWholeFrame();
    damagePixel(390, 390);
    damagePixel(-5, 410);  // outside: nothing
    presentCounting();
    ASSERT_EQ(counts.areas.size(), 1u);
    EXPECT_EQ(counts.areas[0].left, 0);
    EXPECT_EQ(counts.areas[0].top, 0);
    EXPECT_EQ(counts.areas[0].right, side - 1);
    EXPECT_EQ(counts.areas[0].bottom, side - 1);
    // Nothing changed: one call with nothing in it.
    presentCounting();
    EXPECT_EQ(counts.calls, 1);
    EXPECT_TRUE(counts.areas.empty());
    stopEngine();
}

}  // namespace
