// Engines share nothing: two of them, run side by side on two threads, give
// every frame that each gives when run alone.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/maze/engine_fixture.h"

namespace {

struct Life {
    int32_t width, height;
    MazeView view;
    uint32_t seed;
    int ticks;
};

// Hash of the frame after setup and after every tick, and the number of
// restarts passed through.
struct Hashes {
    std::vector<uint64_t> frames;
    int restarts = 0;
};

void live(const Life& life, Hashes* out) {
    MazeEngine e;
    e.setUp(life.width, life.height, life.view, life.seed);
    out->frames.push_back(frameHash(e.frameImage));
    for (int t = 0; t < life.ticks; ++t) {
        const int32_t phase = e.mazeState.mazePhase;
        e.mazeTick(nullptr);
        if (phase == 1 && e.mazeState.mazePhase == 0) ++out->restarts;
        out->frames.push_back(frameHash(e.frameImage));
    }
}

TEST(Engines, TwoThreadsGiveTheFramesOfTwoRunsInTurn) {
    const Life lives[2] = {{160, 120, MazeView::fullScreen, 8, 2500},
                           {152, 112, MazeView::preview, 3, 2500}};
    Hashes alone[2], together[2];
    live(lives[0], &alone[0]);
    live(lives[1], &alone[1]);
    std::thread first(live, lives[0], &together[0]);
    std::thread second(live, lives[1], &together[1]);
    first.join();
    second.join();
    for (int k = 0; k < 2; ++k) {
        // Each life builds, solves, walks out and starts again: every part of
        // the engine has run on both threads at once.
        EXPECT_GE(alone[k].restarts, 1) << "life " << k;
        ASSERT_EQ(together[k].frames.size(), alone[k].frames.size());
        for (size_t t = 0; t < alone[k].frames.size(); ++t)
            ASSERT_EQ(together[k].frames[t], alone[k].frames[t]) << "life " << k << " tick " << t;
    }
    EXPECT_NE(alone[0].frames.back(), alone[1].frames.back());
}

// A maze seeded on another engine that is no longer wanted (the window
// closes or changes size) is stopped from the saver's thread. The request
// reaches the clearing of the new frame too, not only the seed walks: a
// 32767 x 32767 frame takes seconds to clear. The frame is filled with a
// colour no maze has, so whatever clearing ran shows.
TEST(Engines, StopRequestReachesTheClearingOfTheFrame) {
    MazeEngine saver;
    saver.setUp(200, 150, MazeView::fullScreen, 7);
    MazeEngine next;
    saver.prepareNext(next);
    const int32_t width = next.frameImage.width(), height = next.frameImage.height();
    ASSERT_EQ(width, 200);
    next.frameImage.fillRect(0, 0, width - 1, height - 1, 1, 2, 3);
    next.stopSeeding.store(true);
    next.startMaze();
    int64_t untouched = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            int32_t red, green, blue;
            next.frameImage.getPixel(x, y, red, green, blue);
            untouched += red == 1 && green == 2 && blue == 3;
        }
    EXPECT_GT(untouched, 0) << "the whole frame was cleared although the maze was stopped";
}

}  // namespace
