// The engine against the first, literal engine: the same arguments must give
// the same frame after every tick, through whole maze lives and restarts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "maze/literal/literal_engine.h"
#include "tests/maze/engine_fixture.h"

namespace {

uint64_t frameHash() {
    uint64_t hash = 0xcbf29ce484222325ull;
    const uint8_t* p = frameImage.pixels();
    const size_t bytes = size_t(frameImage.rowBytes()) * size_t(frameImage.height());
    for (size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 0x100000001b3ull;
    return hash;
}

struct Trace {
    std::vector<uint64_t> hashes;
    std::vector<int32_t> phases;
};

struct RunCase {
    int32_t width, height;
    int16_t mode;
    uint32_t seed;
    int ticks;
    bool throughRestart;
};

Trace run(const RunCase& c, bool useLiteral) {
    Trace t;
    startEngine(c.width, c.height, c.mode, c.seed);
    if (useLiteral) {
        // startEngine ran the engine's startMaze: begin again literally.
        setRandomState(c.seed);
        literal::startMaze(&frameImage);
    }
    t.hashes.push_back(frameHash());
    t.phases.push_back(mazeState.mazePhase);
    for (int i = 0; i < c.ticks; ++i) {
        if (useLiteral)
            literal::mazeTick(nullptr);
        else
            mazeTick(nullptr);
        t.hashes.push_back(frameHash());
        t.phases.push_back(mazeState.mazePhase);
    }
    stopEngine();
    return t;
}

class SameFrames : public ::testing::TestWithParam<RunCase> {};

TEST_P(SameFrames, AsTheLiteralEngine) {
    const RunCase& c = GetParam();
    Trace expected = run(c, true);
    Trace actual = run(c, false);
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

INSTANTIATE_TEST_SUITE_P(
    Runs, SameFrames,
    ::testing::Values(RunCase{64, 48, 2, 1, 1500, true}, RunCase{152, 112, 1, 3, 2500, true},
                      RunCase{160, 120, 2, 8, 2500, true}, RunCase{97, 203, 2, 42, 3000, true},
                      RunCase{300, 100, 1, 99, 3000, true}, RunCase{240, 180, 2, 1234567, 3000, true},
                      RunCase{133, 71, 1, 4000000000u, 3000, true}, RunCase{640, 480, 2, 3, 600, false},
                      RunCase{1024, 768, 2, 2, 400, false}));

}  // namespace

namespace {

// The solver closes dead ends in any order; its mask must be the one that
// whole passes over all cells give.
TEST(Solver, SameMaskAsWholePasses) {
    const RunCase cases[] = {{160, 120, 2, 8, 0, false}, {640, 480, 2, 3, 0, false},
                             {152, 112, 1, 9, 0, false}, {333, 250, 2, 77, 0, false}};
    for (const RunCase& c : cases) {
        startEngine(c.width, c.height, c.mode, c.seed);
        while (mazeState.mazePhase != 1) mazeTick(nullptr);
        const MazeState& s = mazeState;
        frameImage.drawLine(s.marginX, s.marginY + 1, s.marginX, s.marginY + s.corridorWidth, 0, 0, 0);
        BitPlane expected, actual;
        literal::fillDeadEnds(&frameImage, &expected);
        fillDeadEnds(&frameImage, &actual);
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
    startEngine(c.width, c.height, 2, c.seed);
    const uint64_t hash = frameHash();
    const MazeState fast = mazeState;
    const uint32_t state = randomState();
    setRandomState(c.seed);
    literal::startMaze(&frameImage);
    EXPECT_EQ(frameHash(), hash) << c.width << "x" << c.height << " seed " << c.seed;
    EXPECT_EQ(randomState(), state) << "seed " << c.seed;
    EXPECT_EQ(mazeState.scanX, fast.scanX);
    EXPECT_EQ(mazeState.scanY, fast.scanY);
    EXPECT_EQ(mazeState.headX, fast.headX);
    EXPECT_EQ(mazeState.headY, fast.headY);
    stopEngine();
}

TEST(Seeding, SameAsTheLiteralEngineForNarrowCorridors) {
    int checked = 0;
    for (uint32_t seed = 1700000000u; checked < 8; ++seed) {
        setRandomState(seed);
        mazeState = MazeState();
        mazeState.screenWidth = 720;
        mazeState.screenHeight = 540;
        saverMode = 2;
        layoutMaze();
        if (mazeState.corridorWidth != 5) continue;
        ++checked;
        expectSameSeeding({720, 540, seed});
    }
    // A maze whose seed walls need 80,000 draws, with many walls that trap
    // themselves and are erased.
    expectSameSeeding({1100, 800, 1700001471u});
}

}  // namespace
