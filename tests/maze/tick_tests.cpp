#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/maze/engine_fixture.h"

namespace {

class Tick : public ::testing::Test {
protected:
    void TearDown() override { stopEngine(); }
};

TEST_F(Tick, PresentsTheWholeFrameBottomRowFirst) {
    startEngine(101, 77, 2, 5);
    mazeTick(nullptr);
    EXPECT_EQ(lastPresented.calls, 1);
    EXPECT_EQ(lastPresented.stretchMode, 3);
    EXPECT_EQ(lastPresented.bits, frameImage.pixels());
    EXPECT_EQ(lastPresented.bits, frameImage.rowPointer(76));
    const FrameBitmapHeader& h = lastPresented.header;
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
    EXPECT_EQ(lastPresented.width, 101);
    EXPECT_EQ(lastPresented.height, 77);
}

// Every window too small for a lattice shows black and never walks; every
// other one grows without a red pixel and never hangs.
TEST_F(Tick, EverySmallWindowIsSafe) {
    for (int16_t mode : {int16_t(1), int16_t(2)})
        for (int32_t w = 1; w <= 64; ++w)
            for (int32_t h = 1; h <= 64; ++h) {
                startEngine(w, h, mode, uint32_t(w * 131 + h));
                const bool lattice = mazeState.columns > 0 && mazeState.rows > 0;
                for (int t = 0; t < 25; ++t) {
                    mazeTick(nullptr);
                    if (!lattice) {
                        ASSERT_TRUE(isAllBlack(frameImage)) << w << "x" << h << " mode " << mode;
                        ASSERT_EQ(mazeState.mazePhase, 0);
                    } else {
                        ASSERT_FALSE(hasRedPixel(frameImage)) << w << "x" << h;
                    }
                }
                ASSERT_EQ(lastPresented.calls, 25);
                stopEngine();
            }
}

TEST_F(Tick, ImagesWithoutStoreNeverWalk) {
    startEngine(320, 240, 2, 3);
    frameImage.release();
    trailImage.release();
    startMaze(&frameImage);
    for (int t = 0; t < 50; ++t) mazeTick(nullptr);
    EXPECT_EQ(lastPresented.calls, 0);  // no store, nothing to show
    EXPECT_EQ(mazeState.mazePhase, 0);
    EXPECT_EQ(pathMask.buffer(), nullptr);
}

TEST_F(Tick, StartMazeLeavesOnlyBorderAndSeedWallsOnTheLattice) {
    for (uint32_t seed = 0; seed < 20; ++seed) {
        startEngine(240, 180, 2, seed);
        const MazeState& s = mazeState;
        EXPECT_FALSE(hasRedPixel(frameImage));
        for (int32_t y = 0; y < 180; ++y)
            for (int32_t x = 0; x < 240; ++x) {
                const Rgb c = pixelAt(frameImage, x, y);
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
                if (pixelAt(frameImage, x, y).red == 0) {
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
    for (uint32_t seed = 0;; ++seed) {
        setRandomState(seed);
        int32_t d = 5 + int32_t(unitRandom() * 30);
        if (2 * (d / 2) + 1 == 15) return seed;
    }
}

TEST_F(Tick, CorridorFifteenAt1024By768) {
    startEngine(1024, 768, 2, seedForCorridor15At1024());
    ASSERT_EQ(mazeState.corridorWidth, 15);
    int64_t ticks = 0;
    while (mazeState.mazePhase != 1) {
        mazeTick(nullptr);
        ASSERT_LT(++ticks, 5000);
    }
    // Completion: walker on the centre of cell (0, 0), exit open at x 863 from
    // y 632 to 647, the post above it white.
    EXPECT_EQ(mazeState.walkerX, 167);
    EXPECT_EQ(mazeState.walkerY, 127);
    for (int32_t y = 632; y <= 647; ++y) EXPECT_EQ(pixelAt(frameImage, 863, y), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixelAt(frameImage, 863, 631), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixelAt(frameImage, 159, 120), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixelAt(frameImage, 863, 119), (Rgb{255, 255, 255}));
    EXPECT_EQ(pixelAt(frameImage, 159, 647), (Rgb{255, 255, 255}));
    EXPECT_TRUE(imagesEqual(frameImage, trailImage));

    // First walking tick: the walker stays and glows over its trail pixel.
    mazeTick(nullptr);
    EXPECT_EQ(mazeState.walkerX, 167);
    EXPECT_EQ(mazeState.walkerY, 127);
    EXPECT_EQ(mazeState.walkerStepsLeft, 16);
    EXPECT_EQ(pixelAt(frameImage, 167, 127), (Rgb{144, 255, 255}));
    for (int32_t dx : {-2, -1, 1, 2}) EXPECT_EQ(pixelAt(frameImage, 167 + dx, 127), (Rgb{144, 192, 192}));
    EXPECT_EQ(pixelAt(trailImage, 167, 127), (Rgb{0, 255, 255}));
    EXPECT_EQ(pixelAt(trailImage, 168, 127), (Rgb{0, 0, 0}));
    // The chosen way is right if that midpoint was open, else down; either
    // way it now reads blocked.
    EXPECT_TRUE(mazeState.walkerDirection == 1 || mazeState.walkerDirection == 2);
    const int32_t px = mazeState.walkerDirection == 1 ? 175 : 167;
    const int32_t py = mazeState.walkerDirection == 1 ? 127 : 135;
    EXPECT_EQ(pathMask.testBit(px, py), 1);

    int32_t lastX = 0;
    while (mazeState.mazePhase == 1) {
        lastX = mazeState.walkerX;
        mazeTick(nullptr);
        ASSERT_LT(++ticks, 200000);
    }
    // Restart on the 11th pixel of the exit move: 865 is the last x allowed.
    EXPECT_EQ(lastX, 865);
    EXPECT_EQ(mazeState.walkerX, 866);
    EXPECT_EQ(mazeState.walkerY, 639);
}

}  // namespace

namespace {

// A device that keeps what it was shown, like a window between repaints.
std::vector<uint8_t> screen;
int32_t screenWidth = 0, screenHeight = 0;
int64_t pixelsSent = 0;

int keepStretch(MazeDevice, int) { return 1; }

int keepBits(MazeDevice, int xDest, int yDest, uint32_t width, uint32_t height, int xSrc, int ySrc,
             uint32_t startScan, uint32_t scanLines, const void* bits, const FrameBitmapHeader* header,
             uint32_t) {
    // Bottom-up bitmap, all rows handed over: source row y (from the top) is
    // stored row biHeight - 1 - y.
    EXPECT_EQ(startScan, 0u);
    EXPECT_EQ(scanLines, uint32_t(header->biHeight));
    const int32_t stride = (header->biWidth * 3 + 3) / 4 * 4;
    const int32_t sourceTop = header->biHeight - ySrc - int32_t(height);
    for (uint32_t j = 0; j < height; ++j) {
        const uint8_t* row = static_cast<const uint8_t*>(bits) +
                             size_t(header->biHeight - 1 - (sourceTop + int32_t(j))) * size_t(stride);
        for (uint32_t i = 0; i < width; ++i) {
            const int32_t x = xDest + int32_t(i), y = yDest + int32_t(j);
            EXPECT_TRUE(x >= 0 && y >= 0 && x < screenWidth && y < screenHeight);
            std::memcpy(&screen[(size_t(y) * size_t(screenWidth) + size_t(x)) * 3], row + 3 * (xSrc + int32_t(i)), 3);
        }
    }
    pixelsSent += int64_t(width) * height;
    return int(height);
}

bool screenShowsFrame() {
    for (int32_t y = 0; y < screenHeight; ++y)
        if (std::memcmp(&screen[size_t(y) * size_t(screenWidth) * 3], frameImage.rowPointer(y),
                        size_t(screenWidth) * 3) != 0)
            return false;
    return true;
}

TEST(ChangedOnly, PresentsTheSameScreenAsWholeFrames) {
    struct Case {
        int32_t width, height;
        int16_t mode;
        uint32_t seed;
    };
    for (const Case& c : {Case{160, 120, 2, 8}, Case{152, 112, 1, 3}, Case{97, 203, 2, 42}, Case{30, 30, 2, 6}}) {
        startEngine(c.width, c.height, c.mode, c.seed);
        framePresenter = FramePresenter{keepStretch, keepBits};
        presentDamageOnly = true;
        screenWidth = c.width;
        screenHeight = c.height;
        screen.assign(size_t(c.width) * size_t(c.height) * 3, 0x55);
        pixelsSent = 0;
        int restarts = 0;
        for (int tick = 0; tick < 4000 && restarts < 2; ++tick) {
            const int32_t phase = mazeState.mazePhase;
            mazeTick(nullptr);
            if (phase == 1 && mazeState.mazePhase == 0) ++restarts;
            ASSERT_TRUE(screenShowsFrame()) << c.width << "x" << c.height << " tick " << tick;
        }
        // Far less than a whole frame per tick goes out.
        EXPECT_LT(pixelsSent, int64_t(c.width) * c.height * 400);
        presentDamageOnly = false;
        stopEngine();
    }
}

TEST(ChangedOnly, WholeFrameAfterTheContentsWereLost) {
    startEngine(120, 90, 2, 4);
    framePresenter = FramePresenter{keepStretch, keepBits};
    presentDamageOnly = true;
    screenWidth = 120;
    screenHeight = 90;
    screen.assign(size_t(120 * 90 * 3), 0);
    for (int tick = 0; tick < 50; ++tick) mazeTick(nullptr);
    ASSERT_TRUE(screenShowsFrame());
    std::fill(screen.begin(), screen.end(), uint8_t(0));  // erased, as after an expose
    damageWholeFrame();
    mazeTick(nullptr);
    EXPECT_TRUE(screenShowsFrame());
    presentDamageOnly = false;
    stopEngine();
}

}  // namespace
