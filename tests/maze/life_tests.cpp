// Whole maze lives: growth, completion, solution and walk-out, checked
// against the rules of a perfect maze computed independently here.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "maze/literal/literal_engine.h"
#include "tests/maze/engine_fixture.h"

namespace {

const Rgb black{0, 0, 0}, white{255, 255, 255};

struct Geometry {
    int32_t corridor, pitch, marginX, marginY, mazeWidth, mazeHeight, columns, rows;
    static Geometry now() {
        const MazeState& s = engine.mazeState;
        return {s.corridorWidth, s.cellPitch, s.marginX, s.marginY, s.mazeWidth, s.mazeHeight,
                s.columns, s.rows};
    }
    int32_t centreX(int32_t i) const { return marginX + i * pitch + pitch / 2; }
    int32_t centreY(int32_t j) const { return marginY + j * pitch + pitch / 2; }
};

using Cell = std::pair<int32_t, int32_t>;

// Cells joined through open wall midpoints; the maze is perfect when this
// graph is a spanning tree. Returns the cells of the path from (0, 0) to the
// last cell, in order.
std::vector<Cell> checkPerfectAndSolve(const Geometry& g) {
    const int32_t h = g.pitch / 2;
    int32_t cells = g.columns * g.rows;
    std::vector<std::vector<int32_t>> next(static_cast<size_t>(cells));
    int32_t openings = 0;
    for (int32_t j = 0; j < g.rows; ++j)
        for (int32_t i = 0; i < g.columns; ++i) {
            int32_t id = j * g.columns + i;
            if (i + 1 < g.columns && pixelAt(engine.frameImage, g.centreX(i) + h, g.centreY(j)) == black) {
                next[size_t(id)].push_back(id + 1);
                next[size_t(id + 1)].push_back(id);
                ++openings;
            }
            if (j + 1 < g.rows && pixelAt(engine.frameImage, g.centreX(i), g.centreY(j) + h) == black) {
                next[size_t(id)].push_back(id + g.columns);
                next[size_t(id + g.columns)].push_back(id);
                ++openings;
            }
        }
    EXPECT_EQ(openings, cells - 1) << "a perfect maze has one opening fewer than cells";
    std::vector<int32_t> from(static_cast<size_t>(cells), -2);
    std::vector<int32_t> stack{0};
    from[0] = -1;
    while (!stack.empty()) {
        int32_t c = stack.back();
        stack.pop_back();
        for (int32_t n : next[size_t(c)])
            if (from[size_t(n)] == -2) {
                from[size_t(n)] = c;
                stack.push_back(n);
            }
    }
    for (int32_t c = 0; c < cells; ++c) EXPECT_NE(from[size_t(c)], -2) << "cell " << c << " unreachable";
    std::vector<Cell> path;
    for (int32_t c = cells - 1; c >= 0; c = from[size_t(c)]) path.insert(path.begin(), {c % g.columns, c / g.columns});
    return path;
}

struct LifeCase {
    int32_t width, height;
    MazeView view;
    uint32_t seed;
    // A small budget of seed-walk draws, which this seed's walks run out of.
    uint64_t budget = 0;  // 0: the engine's own
};

void PrintTo(const LifeCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " " << c.view << " seed " << c.seed;
    if (c.budget) *out << " budget " << c.budget;
}

class MazeLife : public ::testing::TestWithParam<LifeCase> {
protected:
    void TearDown() override { stopEngine(); }
};

TEST_P(MazeLife, GrowsSolvesAndWalksOut) {
    const LifeCase& c = GetParam();
    if (c.budget) engine.seedDrawBudget = c.budget;
    startEngine(c.width, c.height, c.view, c.seed);
    // A spent budget still gives a perfect maze: the build grows every wall.
    EXPECT_EQ(engine.seedBudgetSpent, c.budget != 0);
    Geometry g = Geometry::now();
    ASSERT_GT(g.columns, 0);
    ASSERT_FALSE(hasRedPixel(engine.frameImage));
    std::set<Cell> onPath;
    int64_t ticks = 0;
    bool completed = false;
    for (;;) {
        ASSERT_LT(++ticks, 3000000) << "maze life did not end";
        const MazePhase phaseBefore = engine.phase();
        const int32_t presentedBefore = lastPresented.calls;
        engine.mazeTick(nullptr);
        // Every tick presents: once for each area it changed, at least once.
        ASSERT_GE(lastPresented.calls, presentedBefore + 1);
        ASSERT_LE(lastPresented.calls, presentedBefore + MazeEngine::damageAreaLimit);
        ASSERT_EQ(lastPresented.frame.bits, engine.frameImage.pixels());
        ASSERT_FALSE(hasRedPixel(engine.frameImage)) << "tick " << ticks;
        if (phaseBefore != MazePhase::walking && engine.phase() == MazePhase::walking) {
            completed = true;
            const int32_t left = g.marginX, top = g.marginY;
            const int32_t right = left + g.mazeWidth - 1, bottom = top + g.mazeHeight - 1;
            // Every interior post is wall once the build is complete.
            for (int32_t j = 1; j < g.rows; ++j)
                for (int32_t i = 1; i < g.columns; ++i)
                    ASSERT_EQ(pixelAt(engine.frameImage, left + i * g.pitch, top + j * g.pitch), white);
            // Entrance closed again, exit open down to the corner pixel.
            for (int32_t y = top; y <= bottom; ++y) EXPECT_EQ(pixelAt(engine.frameImage, left, y), white);
            for (int32_t y = top; y <= bottom; ++y)
                EXPECT_EQ(pixelAt(engine.frameImage, right, y), y >= bottom - g.corridor ? black : white)
                    << "right border y " << y;
            std::vector<Cell> path = checkPerfectAndSolve(g);
            onPath.insert(path.begin(), path.end());
            // The mask leaves open exactly the midpoints between path cells,
            // the entrance and the exit.
            std::set<std::pair<int32_t, int32_t>> openMidpoints;
            for (size_t k = 0; k + 1 < path.size(); ++k)
                openMidpoints.insert({(g.centreX(path[k].first) + g.centreX(path[k + 1].first)) / 2,
                                      (g.centreY(path[k].second) + g.centreY(path[k + 1].second)) / 2});
            const int32_t h = g.pitch / 2;
            openMidpoints.insert({g.centreX(0) - h, g.centreY(0)});
            openMidpoints.insert({g.centreX(g.columns - 1) + h, g.centreY(g.rows - 1)});
            for (int32_t j = 0; j < g.rows; ++j)
                for (int32_t i = 0; i < g.columns; ++i) {
                    const int32_t probes[4][2] = {{g.centreX(i) - h, g.centreY(j)},
                                                  {g.centreX(i) + h, g.centreY(j)},
                                                  {g.centreX(i), g.centreY(j) - h},
                                                  {g.centreX(i), g.centreY(j) + h}};
                    for (const auto& p : probes)
                        ASSERT_EQ(engine.pathMask.testBit(p[0], p[1]), openMidpoints.count({p[0], p[1]}) ? 0 : 1)
                            << "midpoint " << p[0] << "," << p[1];
                }
            EXPECT_TRUE(imagesEqual(engine.trailImage, engine.frameImage));
            // The whole mask equals what solving the frame itself, with the
            // entrance open, in whole passes gives.
            DibImage opened;
            opened.create(c.width, c.height, 24);
            copyRows(&opened, &engine.frameImage, 0, c.height);
            opened.drawLine(left, top + 1, left, top + g.corridor, 0, 0, 0);
            BitPlane solved;
            literal::fillDeadEndsInPasses(engine, &opened, &solved);
            ASSERT_EQ(solved.stride, engine.pathMask.stride);
            EXPECT_EQ(std::memcmp(solved.buffer(), engine.pathMask.buffer(), size_t(solved.stride) * size_t(c.height)), 0);
            EXPECT_EQ(engine.mazeState.walkerX, g.centreX(0));
            EXPECT_EQ(engine.mazeState.walkerY, g.centreY(0));
            continue;
        }
        if (phaseBefore == MazePhase::walking && engine.phase() == MazePhase::walking) {
            // The walker only ever stands in cells of the solution.
            const int32_t wx = engine.mazeState.walkerX - g.marginX - 1, wy = engine.mazeState.walkerY - g.marginY - 1;
            if (wx >= 0 && wy >= 0 && wx < g.columns * g.pitch && wy < g.rows * g.pitch &&
                wx % g.pitch != g.pitch - 1 && wy % g.pitch != g.pitch - 1) {
                ASSERT_TRUE(onPath.count({wx / g.pitch, wy / g.pitch}))
                    << "walker off the path at " << engine.mazeState.walkerX << "," << engine.mazeState.walkerY;
            }
        }
        if (phaseBefore == MazePhase::walking && engine.phase() != MazePhase::walking) {
            // Restart: the walker has left through the exit, on the last row.
            EXPECT_TRUE(completed);
            EXPECT_EQ(engine.mazeState.walkerY, g.centreY(g.rows - 1));
            EXPECT_EQ(engine.mazeState.walkerX, g.marginX + g.mazeWidth + 2);
            EXPECT_EQ(engine.pathMask.buffer(), nullptr);
            Geometry fresh = Geometry::now();
            EXPECT_EQ(pixelAt(engine.frameImage, fresh.marginX, fresh.marginY), white);
            EXPECT_EQ(engine.phase(), MazePhase::building);
            break;
        }
    }
}

const MazeView preview = MazeView::preview, fullScreen = MazeView::fullScreen;

INSTANTIATE_TEST_SUITE_P(
    Sizes, MazeLife,
    ::testing::Values(LifeCase{64, 48, fullScreen, 1}, LifeCase{160, 120, fullScreen, 7},
                      LifeCase{152, 112, preview, 3}, LifeCase{200, 150, preview, 5},
                      LifeCase{320, 240, fullScreen, 11}, LifeCase{97, 203, fullScreen, 42},
                      LifeCase{300, 100, preview, 99}, LifeCase{320, 240, fullScreen, 11, 100},
                      LifeCase{640, 480, fullScreen, 1767000746, 1000},
                      LifeCase{1280, 720, fullScreen, 1767000747, 1000}),
    [](const ::testing::TestParamInfo<LifeCase>& info) {
        const LifeCase& c = info.param;
        return std::to_string(c.width) + "x" + std::to_string(c.height) + "_" + viewName(c.view) +
               "_seed" + std::to_string(c.seed) +
               (c.budget ? "_budget" + std::to_string(c.budget) : std::string());
    });

// A budget that runs out gives the same frames run after run, and other
// frames than the same seed with the whole budget (the seed walks really
// were cut short), for a seed whose walks need many restarts.
TEST(SeedBudget, SpentBudgetRepeatsExactly) {
    auto run = [](uint64_t budget) {
        engine.seedDrawBudget = budget;
        const uint64_t before = engine.directionDraws;
        startEngine(640, 480, MazeView::fullScreen, 1767000746);
        std::vector<uint64_t> hashes{frameHash(engine.frameImage)};
        const bool spent = engine.seedBudgetSpent;
        const uint64_t draws = engine.directionDraws - before;
        for (int tick = 0; tick < 400; ++tick) {
            engine.mazeTick(nullptr);
            hashes.push_back(frameHash(engine.frameImage));
        }
        stopEngine();
        return std::make_tuple(hashes, spent, draws);
    };
    const auto first = run(1000), second = run(1000), whole = run(uint64_t(1) << 31);
    EXPECT_TRUE(std::get<1>(first));
    EXPECT_EQ(std::get<0>(first), std::get<0>(second));
    EXPECT_EQ(std::get<2>(first), std::get<2>(second));
    // The walk that ran out stops at its next restart: a little past the
    // budget, never as far as the whole budget's seeding went.
    EXPECT_GE(std::get<2>(first), 1000u);
    EXPECT_FALSE(std::get<1>(whole));
    EXPECT_GT(std::get<2>(whole), std::get<2>(first));
    EXPECT_NE(std::get<0>(first)[0], std::get<0>(whole)[0]);
}

}  // namespace
