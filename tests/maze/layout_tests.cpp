#include <gtest/gtest.h>

#include <map>

#include "maze/maze.h"

namespace {

TEST(Random, FollowsTheFifteenBitGenerator) {
    // The generator's first values from state 1 are the well-known sequence
    // of the classic C runtime rand().
    setRandomState(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int value : expected) EXPECT_EQ(unitRandom(), value / 32768.0);
    // A pick is the integer part of the value times the number of choices.
    setRandomState(1);
    EXPECT_EQ(pickRandom(4), 41 * 4 / 32768);
    EXPECT_EQ(pickRandom(4), 18467 * 4 / 32768);
    EXPECT_EQ(pickRandom(7), 6334 * 7 / 32768);
    EXPECT_EQ(pickRandom(0), 0);
    setRandomState(0xFFFFFFFFu);
    unitRandom();
    EXPECT_EQ(randomState(), 0xFFFFFFFFu * 214013u + 2531011u);
}

// Finds a generator state whose layout gives the wanted corridor width.
uint32_t seedForCorridor(int32_t width, int32_t height, int16_t mode, int32_t corridor) {
    for (uint32_t seed = 0; seed < 100000; ++seed) {
        mazeState = MazeState();
        mazeState.screenWidth = int16_t(width);
        mazeState.screenHeight = int16_t(height);
        saverMode = mode;
        setRandomState(seed);
        layoutMaze();
        if (mazeState.corridorWidth == corridor) return seed;
    }
    ADD_FAILURE() << "no seed gives corridor " << corridor;
    return 0;
}

struct LayoutExample {
    int32_t width, height;
    int16_t mode;
    int32_t corridor, pitch, areaWidth, areaHeight, columns, rows, mazeWidth, mazeHeight,
        marginX, marginY, interiorPosts;
};

class LayoutExamples : public ::testing::TestWithParam<LayoutExample> {};

TEST_P(LayoutExamples, MatchTheWorkedTable) {
    const LayoutExample& e = GetParam();
    uint32_t seed = seedForCorridor(e.width, e.height, e.mode, e.corridor);
    mazeState = MazeState();
    mazeState.screenWidth = int16_t(e.width);
    mazeState.screenHeight = int16_t(e.height);
    saverMode = e.mode;
    setRandomState(seed);
    layoutMaze();
    const MazeState& s = mazeState;
    EXPECT_EQ(s.corridorWidth, e.corridor);
    EXPECT_EQ(s.cellPitch, e.pitch);
    EXPECT_EQ(s.areaWidth, e.areaWidth);
    EXPECT_EQ(s.areaHeight, e.areaHeight);
    EXPECT_EQ(s.columns, e.columns);
    EXPECT_EQ(s.rows, e.rows);
    EXPECT_EQ(s.mazeWidth, e.mazeWidth);
    EXPECT_EQ(s.mazeHeight, e.mazeHeight);
    EXPECT_EQ(s.marginX, e.marginX);
    EXPECT_EQ(s.marginY, e.marginY);
    EXPECT_EQ((s.columns - 1) * (s.rows - 1), e.interiorPosts);
    // Full screen draws one number for the layout, preview two.
    setRandomState(seed);
    for (int i = 0; i < (e.mode == 1 ? 2 : 1); ++i) unitRandom();
    uint32_t after = randomState();
    setRandomState(seed);
    layoutMaze();
    EXPECT_EQ(randomState(), after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LayoutExamples,
    ::testing::Values(
        LayoutExample{1024, 768, 2, 15, 16, 716, 537, 44, 33, 705, 529, 159, 119, 1376},
        LayoutExample{800, 600, 2, 5, 6, 560, 420, 93, 70, 559, 421, 120, 89, 6348},
        LayoutExample{1280, 1024, 2, 35, 36, 896, 716, 24, 19, 865, 685, 207, 169, 414},
        LayoutExample{152, 112, 1, 7, 8, 106, 78, 13, 9, 105, 73, 23, 19, 96}));

TEST(Layout, CorridorWidthsFollowTheirDistribution) {
    struct Mode {
        int16_t mode;
        std::map<int32_t, double> expected;  // probability of each width
    };
    std::map<int32_t, double> fullScreen;
    for (int32_t w = 5; w <= 35; w += 2) fullScreen[w] = (w == 5 || w == 35) ? 1 / 30.0 : 2 / 30.0;
    const Mode modes[] = {{2, fullScreen}, {1, {{5, 0.2}, {7, 0.4}, {9, 0.4}}}};
    const int draws = 300000;
    for (const Mode& m : modes) {
        mazeState = MazeState();
        mazeState.screenWidth = 640;
        mazeState.screenHeight = 480;
        saverMode = m.mode;
        setRandomState(12345);
        std::map<int32_t, int> counts;
        for (int i = 0; i < draws; ++i) {
            layoutMaze();
            ++counts[mazeState.corridorWidth];
            ASSERT_EQ(mazeState.cellPitch, mazeState.corridorWidth + 1);
            ASSERT_EQ((mazeState.mazeWidth - 1) % mazeState.cellPitch, 0);
            ASSERT_EQ((mazeState.mazeHeight - 1) % mazeState.cellPitch, 0);
        }
        for (const auto& c : counts)
            EXPECT_TRUE(m.expected.count(c.first)) << "mode " << m.mode << " width " << c.first;
        for (const auto& e : m.expected) {
            double share = counts[e.first] / double(draws);
            EXPECT_NEAR(share, e.second, e.second * 0.06) << "mode " << m.mode << " width " << e.first;
        }
    }
}

TEST(Layout, OddLeftoverGoesRightAndBelow) {
    uint32_t seed = seedForCorridor(1024, 768, 2, 15);
    setRandomState(seed);
    layoutMaze();
    // The maze spans x 159..863 and y 119..647: 159 pixels left of it and
    // 160 right of it, 119 above and 120 below.
    EXPECT_EQ(mazeState.marginX + mazeState.mazeWidth - 1, 863);
    EXPECT_EQ(mazeState.marginY + mazeState.mazeHeight - 1, 647);
    EXPECT_EQ(1024 - 1 - 863, 160);
}

}  // namespace
