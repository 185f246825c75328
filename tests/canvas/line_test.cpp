// LineStepper sequences and drawLine against independent references: a
// literal 64-bit stepper for lines of moderate length, and the stepper's
// closed form for lines whose ends lie billions of pixels apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "canvas/dibimage.h"
#include "image_check.h"
#include "reference_models.h"

namespace {

using reference::forEachExactPoint;
using reference::forEachLiteralPoint;

using Points = std::vector<std::pair<int32_t, int32_t>>;

// One stepper run: the two ends and the exact points expected, in order.
struct StepperCase {
    int32_t x0, y0, x1, y1;
    Points points;
};

void PrintTo(const StepperCase& c, std::ostream* out) {
    *out << "from " << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
}

class Stepper : public ::testing::TestWithParam<StepperCase> {};

TEST_P(Stepper, HandsOutThePointsThenStaysExhausted) {
    const StepperCase& c = GetParam();
    // start resets error and emitted, and pointCount is the number of points including both ends.
    LineStepper line;
    line.start(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(line.error, 0);
    EXPECT_EQ(line.emitted, 0);
    EXPECT_EQ(line.pointCount, int64_t(c.points.size()));
    Points got;
    int32_t x = 0, y = 0;
    while (got.size() <= c.points.size() && line.next(x, y)) got.emplace_back(x, y);
    EXPECT_EQ(got, c.points);
    // Once exhausted, next keeps returning 0 and must leave x and y untouched; −7 marks them.
    for (int i = 0; i < 3; ++i) {
        x = -7;
        y = -7;
        EXPECT_EQ(line.next(x, y), 0);
        EXPECT_EQ(x, -7);
        EXPECT_EQ(y, -7);
    }
}

// Reversing {0, 0, 3, 1} into {3, 1, 0, 0} visits (2, 1) and (1, 1) instead of (2, 0) and (1, 0),
// so the points depend on the direction of travel.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Stepper,
    ::testing::Values(
        // The minor coordinate steps as late as possible.
        StepperCase{0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
        StepperCase{0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        StepperCase{3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 1}, {0, 0}}},
        StepperCase{0, 0, -3, -2, {{0, 0}, {-1, 0}, {-2, -1}, {-3, -2}}},
        StepperCase{0, 0, 1, 3, {{0, 0}, {0, 1}, {0, 2}, {1, 3}}},
        StepperCase{4, 4, 4, 4, {{4, 4}}},
        StepperCase{2, 0, 2, 4, {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}},
        StepperCase{0, 0, -3, 0, {{0, 0}, {-1, 0}, {-2, 0}, {-3, 0}}},
        StepperCase{-2, -2, 2, 2, {{-2, -2}, {-1, -1}, {0, 0}, {1, 1}, {2, 2}}},
        StepperCase{0, 0, 2, -2, {{0, 0}, {1, -1}, {2, -2}}}));

// In these cases a tie between |dx| and |dy|, as in {5, 5, 2, 2}, and the single point are
// y-major; a step is 0 for a coordinate that does not change.
TEST(Stepper, DirectionAndMajorAxis) {
    struct Case {
        int32_t x0, y0, x1, y1;
        int32_t yMajor, stepX, stepY;
    };
    const Case cases[] = {{0, 0, 3, 1, 0, 1, 1},   {0, 0, 1, 3, 1, 1, 1},  {5, 5, 2, 2, 1, -1, -1},
                          {0, 0, -4, 1, 0, -1, 1}, {0, 0, 0, -4, 1, 0, -1}, {7, 7, 7, 7, 1, 0, 0}};
    for (const Case& c : cases) {
        LineStepper line;
        line.start(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(line.yMajor, c.yMajor) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
        EXPECT_EQ(line.stepX, c.stepX);
        EXPECT_EQ(line.stepY, c.stepY);
    }
}

// The ends lie up to 2^32 − 1 apart, beyond 32 bits; in {INT_MAX, 0, INT_MIN, 1} y stays 0 for the
// first points because the minor coordinate steps late.
TEST(Stepper, ExtremeEndsStepWithoutOverflow) {
    struct Case {
        int32_t x0, y0, x1, y1;
        Points firstThree;
    };
    const Case cases[] = {
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX,
         {{INT_MIN, INT_MIN}, {INT_MIN + 1, INT_MIN + 1}, {INT_MIN + 2, INT_MIN + 2}}},
        {INT_MAX, 0, INT_MIN, 1, {{INT_MAX, 0}, {INT_MAX - 1, 0}, {INT_MAX - 2, 0}}},
        {3, INT_MAX, 3, INT_MIN, {{3, INT_MAX}, {3, INT_MAX - 1}, {3, INT_MAX - 2}}},
    };
    for (const Case& c : cases) {
        LineStepper line;
        line.start(c.x0, c.y0, c.x1, c.y1);
        Points got;
        int32_t x, y;
        for (int i = 0; i < 3 && line.next(x, y); ++i) got.emplace_back(x, y);
        EXPECT_EQ(got, c.firstThree);
    }
}

// Lines that end at the edge of the 32-bit range hand out every point up to
// that end and nothing after it (the sanitizer build catches a step past it).
TEST(Stepper, LastPointAtTheEdgeOfTheRange) {
    struct Case {
        int32_t x0, y0, x1, y1;
    };
    const Case cases[] = {{0, INT_MIN + 2, 0, INT_MIN},         {INT_MIN + 2, 5, INT_MIN, 5},
                          {INT_MAX - 3, INT_MAX - 1, INT_MAX, INT_MAX}, {7, INT_MIN + 4, 5, INT_MIN},
                          {INT_MIN + 1, INT_MIN + 1, INT_MIN, INT_MIN}};
    for (const Case& c : cases) {
        LineStepper line;
        line.start(c.x0, c.y0, c.x1, c.y1);
        Points got;
        int32_t x, y;
        while (line.next(x, y)) got.emplace_back(x, y);
        // The points handed out must number pointCount and begin and end at the two ends.
        ASSERT_EQ(int64_t(got.size()), line.pointCount);
        EXPECT_EQ(got.front(), std::make_pair(c.x0, c.y0));
        EXPECT_EQ(got.back(), std::make_pair(c.x1, c.y1)) << c.x1 << "," << c.y1;
        // A call after the last point returns 0.
        EXPECT_EQ(line.next(x, y), 0);
    }
}

class LineDrawing : public ::testing::Test {
protected:
    static constexpr int32_t w = 41, h = 29;  // 124-byte rows, one padding byte

    void SetUp() override { ASSERT_EQ(image.create(w, h, 24), 1); }

    void clear() {
        std::fill(image.pixels(), image.pixels() + size_t(h) * image.rowBytes(), uint8_t(0));
        markPadding(image, 0xEE);
    }

    // Draws the line in white on black and compares with the expected mask.
    ::testing::AssertionResult drawsExactly(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                            const std::vector<bool>& expected) {
        clear();
        // White on black makes each drawn pixel visible against the mask.
        image.drawLine(x0, y0, x1, y1, 255, 255, 255);
        auto result = imageMatches(
            image,
            [&](int32_t x, int32_t y) {
                // Masks are indexed row by row, y·w + x.
                return expected[size_t(y * w + x)] ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
            },
            0xEE);
        if (!result)
            result << " for the line (" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1
                   << ")";
        return result;
    }

    // The literal stepper visits every point in 64 bits and only visible ones are kept, so its
    // cost grows with the line's length.
    static std::vector<bool> literalMask(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        std::vector<bool> mask(size_t(w) * h, false);
        forEachLiteralPoint(x0, y0, x1, y1, [&](int64_t x, int64_t y) {
            if (0 <= x && x < w && 0 <= y && y < h) mask[size_t(y * w + x)] = true;
        });
        return mask;
    }

    // The exact reference also takes the image size; its points pass the same visibility filter.
    static std::vector<bool> exactMask(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        std::vector<bool> mask(size_t(w) * h, false);
        forEachExactPoint(x0, y0, x1, y1, w, h, [&](int64_t x, int64_t y) {
            if (0 <= x && x < w && 0 <= y && y < h) mask[size_t(y * w + x)] = true;
        });
        return mask;
    }

    // The points must lie inside the image, since they are indexed without a bounds check.
    static std::vector<bool> maskOf(const Points& points) {
        std::vector<bool> mask(size_t(w) * h, false);
        for (const auto& p : points) mask[size_t(p.second * w + p.first)] = true;
        return mask;
    }

    DibImage image;
};

// {−5, 2, 5, 2} keeps only columns 0 to 5, {−2, −2, 2, 2} only its non-negative half, and {w, 0, w
// + 9, h − 1} lies wholly to the right.
TEST_F(LineDrawing, ShortAndClippedLinesDrawExactlyTheirVisiblePoints) {
    const struct {
        int32_t x0, y0, x1, y1;
        Points points;
    } cases[] = {
        {3, 7, 3, 7, {{3, 7}}},
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
        {2, 0, 2, 4, {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}},
        {-5, -5, -1, 20, {}},
        {-5, 2, 5, 2, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
        {-2, -2, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
        {w, 0, w + 9, h - 1, {}},
        {0, h, 5, h + 9, {}},
    };
    for (const auto& c : cases) EXPECT_TRUE(drawsExactly(c.x0, c.y0, c.x1, c.y1, maskOf(c.points)));
}

// Ends from −60 to 100 and −50 to 80 around a 41 by 29 image, so many lines cross the edges or
// miss the image.
TEST_F(LineDrawing, RandomLinesAcrossTheEdgesMatchTheLiteralStepper) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int32_t> xs(-60, 100), ys(-50, 80);
    for (int i = 0; i < 3000; ++i) {
        const int32_t x0 = xs(random), y0 = ys(random), x1 = xs(random), y1 = ys(random);
        ASSERT_TRUE(drawsExactly(x0, y0, x1, y1, literalMask(x0, y0, x1, y1)));
    }
}

TEST_F(LineDrawing, LongLinesMatchTheLiteralStepperAndItsClosedForm) {
    // Lines through a point near the image with ends millions of pixels
    // away; the literal stepper still walks every point of them.
    std::mt19937 random(777);
    std::uniform_int_distribution<int32_t> centreX(-5, w + 5), centreY(-5, h + 5);
    std::uniform_int_distribution<int32_t> reach(-3000000, 3000000), jitter(-3, 3);
    for (int i = 0; i < 12; ++i) {
        const int32_t cx = centreX(random), cy = centreY(random);
        // Every third line has |dy| of at most 3; the others take a fiftieth of a random reach, so
        // most lines are shallow.
        const int32_t dx = reach(random), dy = i % 3 == 0 ? jitter(random) : reach(random) / 50;
        const int32_t x0 = cx + dx, y0 = cy + dy;
        const int32_t x1 = cx - dx + jitter(random), y1 = cy - dy + jitter(random);
        const std::vector<bool> literal = literalMask(x0, y0, x1, y1);
        // The two references must agree before the literal mask serves as the expected image.
        ASSERT_EQ(literal, exactMask(x0, y0, x1, y1));
        ASSERT_TRUE(drawsExactly(x0, y0, x1, y1, literal));
    }
}

TEST_F(LineDrawing, EndsFarOutsideBothSidesDrawTheRowsOfTheClosedForm) {
    // From (-2e9, 5) to (2e9, 9): 4e9 columns, 4 rows. Column x is point
    // k = x + 2e9, on row 5 + floor(4k / 4e9) = 7 for every visible x.
    std::vector<bool> forward(size_t(w) * h, false);
    for (int32_t x = 0; x < w; ++x) forward[size_t(7 * w + x)] = true;
    EXPECT_TRUE(drawsExactly(-2000000000, 5, 2000000000, 9, forward));
    // Backwards, column x is point k = 2e9 - x, on row 9 - floor(k / 1e9):
    // row 7 at x = 0 and row 8 for x = 1 ... 40.
    std::vector<bool> backward(size_t(w) * h, false);
    backward[size_t(7 * w)] = true;
    for (int32_t x = 1; x < w; ++x) backward[size_t(8 * w + x)] = true;
    EXPECT_TRUE(drawsExactly(2000000000, 9, -2000000000, 5, backward));
}

TEST_F(LineDrawing, ExtremeEndsDrawWhatTheExactStepperWould) {
    // Ends at the 32-bit extremes: {INT_MIN, 3, INT_MAX, 3} runs 2^32 points along row 3, and
    // {INT_MIN, h − 1, INT_MIN + 1, h − 1} lies wholly left of the image.
    const int32_t cases[][4] = {
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
        {INT_MAX, INT_MIN, INT_MIN, INT_MAX}, {INT_MIN, INT_MAX, INT_MAX, INT_MIN},
        {INT_MIN, 0, INT_MAX, 3},             {INT_MAX, 3, INT_MIN, 0},
        {5, INT_MIN, 9, INT_MAX},             {9, INT_MAX, 5, INT_MIN},
        {INT_MIN, 20, 30, 10},                {0, INT_MAX, 40, INT_MIN},
        {INT_MIN, 3, INT_MAX, 3},             {7, INT_MIN, 7, INT_MAX},
        {INT_MIN, INT_MIN, 20, 14},           {INT_MAX, -1, INT_MAX - 1, INT_MIN},
        {INT_MIN, h - 1, INT_MIN + 1, h - 1}, {-1, INT_MIN, -1, INT_MAX},
    };
    for (const auto& c : cases) {
        const std::vector<bool> expected = exactMask(c[0], c[1], c[2], c[3]);
        EXPECT_TRUE(drawsExactly(c[0], c[1], c[2], c[3], expected));
    }
    // The last point handed out is always the end point itself.
    image.drawLine(INT_MIN, INT_MIN, 20, 14, 255, 255, 255);
    EXPECT_EQ(storedPixel(image, 20, 14), Rgb({255, 255, 255}));
}

// Ends up to 2^30 either side of a point near the image put them nearly 2^31 apart, so only the
// exact reference is used here.
TEST_F(LineDrawing, RandomHugeLinesThroughTheImage) {
    std::mt19937 random(4242);
    std::uniform_int_distribution<int32_t> centreX(-3, w + 3), centreY(-3, h + 3);
    std::uniform_int_distribution<int32_t> reach(-(1 << 30), 1 << 30), jitter(-1000, 1000);
    for (int i = 0; i < 400; ++i) {
        const int32_t cx = centreX(random), cy = centreY(random);
        int32_t dx = reach(random), dy = reach(random);
        if (i % 4 == 1) dy = jitter(random);  // nearly horizontal
        if (i % 4 == 2) dx = jitter(random);  // nearly vertical
        const int32_t x0 = cx + dx, y0 = cy + dy;
        const int32_t x1 = cx - dx + jitter(random), y1 = cy - dy + jitter(random);
        // Each random line must match the exact stepper's visible points.
        ASSERT_TRUE(drawsExactly(x0, y0, x1, y1, exactMask(x0, y0, x1, y1)));
    }
}

}  // namespace
