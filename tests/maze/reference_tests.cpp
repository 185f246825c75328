// The engine against the first, literal engine: the same arguments must give
// the same frame after every tick, through whole maze lives and restarts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "maze/literal/literal_engine.h"
#include "tests/maze/engine_fixture.h"

namespace {

struct Trace {
    std::vector<uint64_t> hashes;
    std::vector<int32_t> phases;
};

struct RunCase {
    int32_t width, height;
    MazeView view;
    uint32_t seed;
    int ticks;
    bool throughRestart;
};

void PrintTo(const RunCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " " << c.view << " seed " << c.seed << ", " << c.ticks
         << " ticks";
}

Trace run(const RunCase& c, const MazeMethods* methods) {
    Trace t;
    startEngine(c.width, c.height, c.view, c.seed, methods);
    t.hashes.push_back(frameHash(engine.frameImage));
    t.phases.push_back(int32_t(engine.phase()));
    for (int i = 0; i < c.ticks; ++i) {
        engine.mazeTick(nullptr);
        t.hashes.push_back(frameHash(engine.frameImage));
        t.phases.push_back(int32_t(engine.phase()));
    }
    stopEngine();
    return t;
}

class SameFrames : public ::testing::TestWithParam<RunCase> {};

TEST_P(SameFrames, AsTheLiteralEngine) {
    const RunCase& c = GetParam();
    Trace expected = run(c, &literal::methods);
    Trace actual = run(c, &recordMethods);
    int restarts = 0;
    for (size_t i = 0; i < expected.hashes.size(); ++i) {
        ASSERT_EQ(actual.phases[i], expected.phases[i]) << "tick " << i;
        ASSERT_EQ(actual.hashes[i], expected.hashes[i]) << "tick " << i;
        if (i > 0 && expected.phases[i - 1] == 1 && expected.phases[i] == 0) ++restarts;
    }
    if (c.throughRestart) {
        EXPECT_GE(restarts, 1) << "the run should pass through a restart";
    }
}

const MazeView preview = MazeView::preview, fullScreen = MazeView::fullScreen;

INSTANTIATE_TEST_SUITE_P(
    Runs, SameFrames,
    ::testing::Values(RunCase{64, 48, fullScreen, 1, 1500, true}, RunCase{152, 112, preview, 3, 2500, true},
                      RunCase{160, 120, fullScreen, 8, 2500, true}, RunCase{97, 203, fullScreen, 42, 3000, true},
                      RunCase{300, 100, preview, 99, 3000, true},
                      RunCase{240, 180, fullScreen, 1234567, 3000, true},
                      RunCase{133, 71, preview, 4000000000u, 3000, true},
                      RunCase{640, 480, fullScreen, 3, 600, false},
                      RunCase{1024, 768, fullScreen, 2, 400, false}),
    [](const ::testing::TestParamInfo<RunCase>& info) {
        const RunCase& c = info.param;
        return std::to_string(c.width) + "x" + std::to_string(c.height) + "_" + viewName(c.view) +
               "_seed" + std::to_string(c.seed);
    });

}  // namespace

namespace {

// The solver closes dead ends in any order, on the walls of the post record;
// its mask must be the one that whole passes over all cells of the frame's
// pixels give.
TEST(Solver, SameMaskAsWholePasses) {
    const RunCase cases[] = {{160, 120, fullScreen, 8, 0, false}, {640, 480, fullScreen, 3, 0, false},
                             {152, 112, preview, 9, 0, false}, {333, 250, fullScreen, 77, 0, false}};
    for (const RunCase& c : cases) {
        startEngine(c.width, c.height, c.view, c.seed);
        while (engine.phase() != MazePhase::walking) engine.mazeTick(nullptr);
        // Completion has just solved the maze with its entrance open.
        const MazeState& s = engine.mazeState;
        engine.frameImage.drawLine(s.marginX, s.marginY + 1, s.marginX, s.marginY + s.corridorWidth, 0, 0, 0);
        BitPlane expected;
        const BitPlane& actual = engine.pathMask;
        literal::fillDeadEndsInPasses(engine, &engine.frameImage, &expected);
        ASSERT_TRUE(expected.buffer() && actual.buffer());
        EXPECT_EQ(std::memcmp(expected.buffer(), actual.buffer(), size_t(expected.stride) * size_t(c.height)), 0)
            << c.width << "x" << c.height << " seed " << c.seed;
        stopEngine();
    }
}

}  // namespace

namespace {

// Seeding narrow-corridor mazes makes the longest walks and the most trap
// erasures: the state after startMaze, the generator's included, must be the
// literal engine's.
struct SeedingCase {
    int32_t width, height;
    uint32_t seed;
};

void expectSameSeeding(const SeedingCase& c) {
    startEngine(c.width, c.height, MazeView::fullScreen, c.seed);
    const uint64_t hash = frameHash(engine.frameImage);
    const MazeState fast = engine.mazeState;
    const uint32_t state = engine.randomState();
    startEngine(c.width, c.height, MazeView::fullScreen, c.seed, &literal::methods);
    EXPECT_EQ(frameHash(engine.frameImage), hash) << c.width << "x" << c.height << " seed " << c.seed;
    EXPECT_EQ(engine.randomState(), state) << "seed " << c.seed;
    EXPECT_EQ(engine.mazeState.scanX, fast.scanX);
    EXPECT_EQ(engine.mazeState.scanY, fast.scanY);
    EXPECT_EQ(engine.mazeState.headX, fast.headX);
    EXPECT_EQ(engine.mazeState.headY, fast.headY);
    stopEngine();
}

TEST(Seeding, SameAsTheLiteralEngineForNarrowCorridors) {
    int checked = 0;
    MazeEngine layout;
    for (uint32_t seed = 1700000000u; checked < 8; ++seed) {
        layout.setUp(720, 540, MazeView::fullScreen, seed, false);
        layout.setRandomState(seed);
        layout.layoutMaze();
        if (layout.mazeState.corridorWidth != 5) continue;
        ++checked;
        expectSameSeeding({720, 540, seed});
    }
    // A maze whose seed walls need 80,000 draws, with many walls that trap
    // themselves and are erased.
    expectSameSeeding({1100, 800, 1700001471u});
}

}  // namespace
