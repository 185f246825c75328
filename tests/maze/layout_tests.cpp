/*
 * Checks the engine's random generator and its maze layout: the generator against the classic C
 * runtime's rand() sequence, the geometry a layout gives at several window sizes and corridor
 * widths, how corridor widths are spread over many layouts, and which side gets an odd leftover
 * pixel. The corridor width is drawn from the generator. seedForCorridor therefore tries states
 * until layoutMaze gives the wanted width, and each test replays that state.
 */
#include <gtest/gtest.h>

#include <map>

#include <string>

#include "tests/maze/engine_fixture.h"

namespace {

TEST(Random, FollowsTheFifteenBitGenerator) {
    // The generator's first values from state 1 are the well-known sequence
    // of the classic C runtime rand().
    MazeEngine engine;
    engine.setRandomState(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    // unitRandom is the 15-bit value divided by 32768, so it lies in [0, 1).
    for (int value : expected) EXPECT_EQ(engine.unitRandom(), value / 32768.0);
    // A pick is the integer part of the value times the number of choices.
    engine.setRandomState(1);
    // 41*4/32768 is 0, 18467*4/32768 is 2, 6334*7/32768 is 1; a pick from zero choices is 0.
    EXPECT_EQ(engine.pickRandom(4), 41 * 4 / 32768);
    EXPECT_EQ(engine.pickRandom(4), 18467 * 4 / 32768);
    EXPECT_EQ(engine.pickRandom(7), 6334 * 7 / 32768);
    EXPECT_EQ(engine.pickRandom(0), 0);
    engine.setRandomState(0xFFFFFFFFu);
    engine.unitRandom();
    // The state advances by state*214013+2531011 in 32-bit unsigned arithmetic, so it wraps rather
    // than overflows.
    EXPECT_EQ(engine.randomState(), 0xFFFFFFFFu * 214013u + 2531011u);
}

// Finds a generator state whose layout gives the wanted corridor width.
// The engine is set up without images, at that size and view.
uint32_t seedForCorridor(MazeEngine& engine, int32_t width, int32_t height, MazeView view,
                         int32_t corridor) {
    for (uint32_t seed = 0; seed < 100000; ++seed) {
        engine.setUp(width, height, view, seed, false);
        // Set after setUp, so layoutMaze draws from this state whatever setUp itself drew.
        engine.setRandomState(seed);
        engine.layoutMaze();
        if (engine.mazeState.corridorWidth == corridor) return seed;
    }
    // After 100000 states the test fails, and 0 is returned.
    ADD_FAILURE() << "no seed gives corridor " << corridor;
    return 0;
}

struct LayoutCase {
    int32_t width, height;
    MazeView view;
    int32_t corridor, pitch, areaWidth, areaHeight, columns, rows, mazeWidth, mazeHeight,
        marginX, marginY, interiorPosts;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " " << viewName(c.view) << " corridor " << c.corridor;
}

class LayoutGeometry : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutGeometry, GeometryFollowsWindowAndCorridor) {
    const LayoutCase& e = GetParam();
    MazeEngine engine;
    uint32_t seed = seedForCorridor(engine, e.width, e.height, e.view, e.corridor);
    engine.setRandomState(seed);
    engine.layoutMaze();
    const MazeState& s = engine.mazeState;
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
    // 44 columns and 33 rows leave 43*32 = 1376 interior posts.
    EXPECT_EQ((s.columns - 1) * (s.rows - 1), e.interiorPosts);
    // Full screen draws one number for the layout, preview two.
    engine.setRandomState(seed);
    // Checks that layoutMaze consumes exactly this many draws: one for full screen, two for
    // preview.
    for (int i = 0; i < (e.view == MazeView::preview ? 2 : 1); ++i) engine.unitRandom();
    uint32_t after = engine.randomState();
    engine.setRandomState(seed);
    engine.layoutMaze();
    EXPECT_EQ(engine.randomState(), after);
}

const MazeView preview = MazeView::preview, fullScreen = MazeView::fullScreen;

// Worked case at 1024x768 with corridor 15: pitch 16, and an area of 716x537, which holds 44
// columns and 33 rows. The maze is 44*16+1 = 705 pixels wide and 529 high. The margins are
// (1024-705)/2 = 159 and (768-529)/2 = 119.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LayoutGeometry,
    ::testing::Values(
        LayoutCase{1024, 768, fullScreen, 15, 16, 716, 537, 44, 33, 705, 529, 159, 119, 1376},
        LayoutCase{800, 600, fullScreen, 5, 6, 560, 420, 93, 70, 559, 421, 120, 89, 6348},
        LayoutCase{1280, 1024, fullScreen, 35, 36, 896, 716, 24, 19, 865, 685, 207, 169, 414},
        LayoutCase{152, 112, preview, 7, 8, 106, 78, 13, 9, 105, 73, 23, 19, 96}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
        const LayoutCase& e = info.param;
        return std::to_string(e.width) + "x" + std::to_string(e.height) + "_" + viewName(e.view) +
               "_corridor" + std::to_string(e.corridor);
    });

TEST(Layout, CorridorWidthsFollowTheirDistribution) {
    struct Mode {
        MazeView view;
        std::map<int32_t, double> expected;  // probability of each width
    };
    std::map<int32_t, double> fullScreenWidths;
    // Sixteen odd widths from 5 to 35; the two end widths are half as likely as the others, so
    // 2/30 + 14*2/30 = 1.
    for (int32_t w = 5; w <= 35; w += 2) fullScreenWidths[w] = (w == 5 || w == 35) ? 1 / 30.0 : 2 / 30.0;
    const Mode modes[] = {{MazeView::fullScreen, fullScreenWidths},
                         {MazeView::preview, {{5, 0.2}, {7, 0.4}, {9, 0.4}}}};
    const int draws = 300000;
    for (const Mode& m : modes) {
        MazeEngine engine;
        engine.setUp(640, 480, m.view, 12345, false);
        engine.setRandomState(12345);
        std::map<int32_t, int> counts;
        for (int i = 0; i < draws; ++i) {
            engine.layoutMaze();
            ++counts[engine.mazeState.corridorWidth];
            ASSERT_EQ(engine.mazeState.cellPitch, engine.mazeState.corridorWidth + 1);
            // Each maze side is a whole number of pitches plus one pixel for the closing wall.
            ASSERT_EQ((engine.mazeState.mazeWidth - 1) % engine.mazeState.cellPitch, 0);
            ASSERT_EQ((engine.mazeState.mazeHeight - 1) % engine.mazeState.cellPitch, 0);
        }
        for (const auto& c : counts)
            EXPECT_TRUE(m.expected.count(c.first)) << m.view << " width " << c.first;
        for (const auto& e : m.expected) {
            double share = counts[e.first] / double(draws);
            // The tolerance is 6% of the expected share; full-screen width 5 expects about 10000
            // of the 300000 layouts.
            EXPECT_NEAR(share, e.second, e.second * 0.06) << m.view << " width " << e.first;
        }
    }
}

TEST(Layout, OddLeftoverGoesRightAndBelow) {
    MazeEngine engine;
    uint32_t seed = seedForCorridor(engine, 1024, 768, MazeView::fullScreen, 15);
    engine.setRandomState(seed);
    engine.layoutMaze();
    // The maze spans x 159..863 and y 119..647: 159 pixels left of it and
    // 160 right of it, 119 above and 120 below.
    EXPECT_EQ(engine.mazeState.marginX + engine.mazeState.mazeWidth - 1, 863);
    // 159+705-1 = 863 leaves 1023-863 = 160 pixels on the right; 119+529-1 = 647 leaves 767-647 =
    // 120 below.
    EXPECT_EQ(engine.mazeState.marginY + engine.mazeState.mazeHeight - 1, 647);
}

}  // namespace
