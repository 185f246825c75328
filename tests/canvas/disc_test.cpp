// addDisc and discHalfWidth against the midpoint walk with its row-once
// flags, written out literally in reference_models.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "canvas/dibimage.h"
#include "image_check.h"
#include "reference_models.h"

namespace {

using reference::literalDiscRows;

// One expected disc per radius: the half-width of each of its 2·radius+1 rows from top to bottom,
// and the pixel total those rows imply, or 0 to skip the total check.
struct HalfWidthCase {
    int32_t radius;
    std::vector<int32_t> topToBottom;
    int pixels;
};

// Each total is the sum of 2·half+1 over the rows: for radius 1, rows {0, 1, 0} give 1 + 3 + 1 =
// 5, and for radius 4 the rows give 1 + 7 + 5·9 + 7 + 1 = 61.
const HalfWidthCase halfWidthCases[] = {
    {1, {0, 1, 0}, 5},
    {2, {0, 2, 2, 2, 0}, 17},
    {3, {0, 3, 3, 3, 3, 3, 0}, 37},
    {4, {0, 3, 4, 4, 4, 4, 4, 3, 0}, 61},
    {10, {0, 5, 6, 8, 8, 9, 10, 10, 10, 10, 10, 10, 10, 10, 10, 9, 8, 8, 6, 5, 0}, 0},
};

TEST(DiscHalfWidth, SmallRadiiGiveTheirRowTables) {
    for (const HalfWidthCase& c : halfWidthCases) {
        SCOPED_TRACE(c.radius);
        // The walk must reproduce the literal table before it can serve as the reference for
        // discHalfWidth in the tests below.
        EXPECT_EQ(literalDiscRows(c.radius), c.topToBottom);
        // discHalfWidth takes the distance from the centre row, so offset o is checked against
        // entry radius + o, the lower half of the table; the upper half mirrors it in every listed
        // case.
        for (int32_t offset = 0; offset <= c.radius; ++offset)
            EXPECT_EQ(discHalfWidth(c.radius, offset), c.topToBottom[size_t(c.radius + offset)])
                << "offset " << offset;
    }
}

// Compares the closed form with the walk at every offset of one radius;
// returns the number of differing offsets and describes the first few.
int compareWithWalk(int32_t radius, std::vector<std::string>& report) {
    const std::vector<int32_t> walk = literalDiscRows(radius);
    int differences = 0;
    for (int32_t offset = 0; offset <= radius; ++offset) {
        // Both the row below and the row above the centre must give the closed-form value, so a
        // walk that is not symmetric is reported too.
        const int32_t below = walk[size_t(radius + offset)], above = walk[size_t(radius - offset)];
        const int64_t closed = discHalfWidth(radius, offset);
        if (below != closed || above != closed) {
            // At most three lines per radius and thirty in all are kept, so a systematic error
            // cannot flood the message; the count still includes every differing offset.
            if (++differences <= 3 && report.size() < 30)
                report.push_back("radius " + std::to_string(radius) + " offset " +
                                 std::to_string(offset) + ": walk " + std::to_string(above) +
                                 "/" + std::to_string(below) + ", closed form " +
                                 std::to_string(closed));
        }
    }
    return differences;
}

// Puts each report line on its own line for the failure message.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// Counts the radii with any difference instead of failing once per radius, so a single failure
// shows how widespread the problem is.
TEST(DiscHalfWidth, ClosedFormEqualsTheWalkForEveryRadiusUpTo5000) {
    std::vector<std::string> report;
    int radiiDiffering = 0;
    for (int32_t radius = 1; radius <= 5000; ++radius)
        if (compareWithWalk(radius, report) > 0) ++radiiDiffering;
    EXPECT_EQ(radiiDiffering, 0) << joined(report);
}

TEST(DiscHalfWidth, ClosedFormEqualsTheWalkForRandomLargeRadii) {
    // The fixed seed draws the same radii on every run, so a failure can be reproduced.
    std::mt19937 random(2024);
    std::uniform_int_distribution<int32_t> radii(5001, 2000000);
    std::vector<std::string> report;
    int radiiDiffering = 0;
    for (int i = 0; i < 120; ++i)
        if (compareWithWalk(radii(random), report) > 0) ++radiiDiffering;
    // The top of the random range and the radii at and just after 2^20 are checked on every run.
    for (int32_t radius : {1999999, 2000000, 1 << 20, (1 << 20) + 1})
        if (compareWithWalk(radius, report) > 0) ++radiiDiffering;
    EXPECT_EQ(radiiDiffering, 0) << joined(report);
}

// Here the reference is ceilSqrt(r² − o²) in 64 bits; r up to INT32_MAX keeps r² below 2^62. For
// radius 10 at offset 9, 100 − 81 = 19, whose root rounds up to 5, the table entry above.
TEST(DiscHalfWidth, MatchesTheExactCeilingOfTheRootForHugeRadii) {
    std::mt19937 random(99);
    std::uniform_int_distribution<int32_t> radii(1, INT32_MAX);
    for (int i = 0; i < 2000; ++i) {
        // The first round pins the largest radius; later rounds are random.
        const int64_t r = i == 0 ? INT32_MAX : radii(random);
        std::uniform_int_distribution<int64_t> offsets(0, r);
        // The offsets include both ends, where the root is r or 0, and the offsets next to them.
        for (int64_t o : {int64_t(0), int64_t(1), r - 1, r, offsets(random), offsets(random)}) {
            ASSERT_EQ(discHalfWidth(r, o), reference::ceilSqrt(r * r - o * o))
                << "radius " << r << " offset " << o;
        }
    }
}

// --- addDisc on an image ----------------------------------------------------

class Discs : public ::testing::Test {
protected:
    static constexpr int32_t w = 63, h = 47;  // 192-byte rows, three padding bytes

    // Each test starts from a freshly created 24-bit image; create must return 1.
    void SetUp() override { ASSERT_EQ(image.create(w, h, 24), 1); }

    // Black pixels and marked padding make any addition visible, including a stray write into
    // padding.
    void clear() {
        std::fill(image.pixels(), image.pixels() + size_t(h) * image.rowBytes(), uint8_t(0));
        markPadding(image, 0xEE);
    }

    // Adds (1, 2, 3) on black: a pixel covered once holds exactly that.
    ::testing::AssertionResult addsExactlyOnce(int32_t cx, int32_t cy, int32_t radius,
                                               const std::function<bool(int64_t, int64_t)>& in) {
        // A pixel covered twice would hold (2, 4, 6) and fail the comparison; padding must still
        // read 0xEE.
        clear();
        image.addDisc(cx, cy, radius, 1, 2, 3);
        auto result = imageMatches(
            image, [&](int32_t x, int32_t y) { return in(x, y) ? Rgb{1, 2, 3} : Rgb{0, 0, 0}; },
            0xEE);
        if (!result) result << " for the disc at (" << cx << ", " << cy << ") radius " << radius;
        return result;
    }

    DibImage image;
};

TEST_F(Discs, HalfWidthTablesDrawnCentred) {
    for (const HalfWidthCase& c : halfWidthCases) {
        const int32_t cx = 31, cy = 23;
        auto in = [&](int64_t x, int64_t y) {
            // Maps the disc's top row, y = cy − radius, to table index 0.
            const int64_t row = y - cy + c.radius;
            if (row < 0 || row > 2 * c.radius) return false;
            const int64_t half = c.topToBottom[size_t(row)];
            return cx - half <= x && x <= cx + half;
        };
        EXPECT_TRUE(addsExactlyOnce(cx, cy, c.radius, in));
        // With the centre at (31, 23) and radius at most 10 the whole disc fits inside the 63 by
        // 47 image, so the count of non-black pixels is the full area.
        int pixels = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) pixels += storedPixel(image, x, y) != Rgb{0, 0, 0};
        int expected = 0;
        for (int32_t half : c.topToBottom) expected += 2 * half + 1;
        EXPECT_EQ(pixels, expected);
        // A zero total, as for radius 10, skips the comparison with the listed number.
        if (c.pixels) {
            EXPECT_EQ(pixels, c.pixels);
        }
    }
}

TEST_F(Discs, MatchTheWalkAcrossEdgesCornersAndOutside) {
    // Radii on both sides of any switch between ways of drawing.
    const int32_t radii[] = {1, 2, 3, 4, 5, 7, 10, 17, 40, 100, 1023, 1024, 1025, 1500, 3000};
    for (int32_t r : radii) {
        const std::vector<int32_t> half = literalDiscRows(r);
        // Centres put the disc inside, across corners, touching an edge or one pixel beyond it:
        // with the centre at (−r, 10) the disc reaches only column 0, and at (−r − 1, 10) it
        // misses the image.
        const int32_t centres[][2] = {
            {31, 23},         {0, 0},          {w - 1, h - 1},      {-5, 10},
            {-r + 2, h / 2},  {-r, 10},        {-r - 1, 10},        {w + r - 3, 10},
            {w + r - 1, 10},  {w + r, 10},     {w / 2, -r},         {w / 2, -r - 1},
            {w / 2, h - 1 + r}, {w / 2, h + r}, {-r / 2, -r / 2},   {w + r / 3, h + r / 3},
        };
        for (const auto& c : centres) {
            const int64_t cx = c[0], cy = c[1];
            auto in = [&](int64_t x, int64_t y) {
                const int64_t row = y - cy + r;
                if (row < 0 || row > 2 * int64_t(r)) return false;
                return cx - half[size_t(row)] <= x && x <= cx + half[size_t(row)];
            };
            // ASSERT stops at the first wrong disc, so one fault is not repeated for every later
            // centre and radius.
            ASSERT_TRUE(addsExactlyOnce(c[0], c[1], r, in));
        }
    }
}

TEST_F(Discs, NonPositiveRadiusAddsTheCentrePixelOnly) {
    // Zero, negative and INT_MIN radii with centres inside, just outside and at the 32-bit
    // extremes; only the centre pixel is expected, which for an off-image centre means black
    // everywhere.
    const int32_t cases[][3] = {{5, 5, 0},         {5, 5, -3},      {0, h - 1, INT_MIN},
                                {-1, 5, 0},        {5, h, -1},      {INT_MAX, INT_MIN, 0},
                                {INT_MIN, 3, INT_MIN}};
    for (const auto& c : cases) {
        auto in = [&](int64_t x, int64_t y) { return x == c[0] && y == c[1]; };
        EXPECT_TRUE(addsExactlyOnce(c[0], c[1], c[2], in));
    }
}

TEST_F(Discs, HugeRadiiAndExtremeCentresDrawTheExactDisc) {
    // At the centre row of {INT_MAX − 5, 20, INT_MAX − 65} the left end is (INT_MAX − 5) −
    // (INT_MAX − 65) = 60, so the drawing stays within columns 60 to 62; {40000, 20, 40000} just
    // reaches column 0.
    const int32_t cases[][3] = {
        {INT_MAX, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, INT_MAX}, {-5, -5, INT_MAX},
        {INT_MAX, 10, INT_MAX},      {INT_MIN, 10, INT_MAX},      {10, INT_MIN, INT_MAX},
        {10, INT_MAX, INT_MAX},      {31, 23, INT_MAX},           {0, 0, 2000000},
        {-1999990, 8, 2000000},      {30, 2000040, 2000000},      {-1500000, -1500000, 2121320},
        {INT_MAX, INT_MIN, INT_MAX}, {INT_MIN + 100, 20, INT_MAX}, {40000, 20, 40000},
        {INT_MAX - 5, 20, INT_MAX - 5 - 60},
    };
    for (const auto& c : cases) {
        // 64-bit copies let r·r and the row offset be computed without overflow.
        const int64_t cx = c[0], cy = c[1], r = c[2];
        auto in = [&](int64_t x, int64_t y) {
            const int64_t offset = y > cy ? y - cy : cy - y;
            // Rows further than r from the centre are rejected before squaring, so r² − offset² is
            // never negative; with cy = INT_MIN every image row is more than INT_MAX away.
            if (offset > r) return false;
            const int64_t half = reference::ceilSqrt(r * r - offset * offset);
            return cx - half <= x && x <= cx + half;
        };
        EXPECT_TRUE(addsExactlyOnce(c[0], c[1], c[2], in));
    }
}

TEST_F(Discs, OverlappingDiscsEachAddOnce) {
    // Starting from black, each pixel's value counts the discs that covered it.
    clear();
    image.addDisc(20, 20, 10, 1, 1, 1);
    image.addDisc(26, 22, 10, 1, 1, 1);
    image.addDisc(26, 22, 3000, 1, 1, 1);  // covers the whole image
    const std::vector<int32_t> half = literalDiscRows(10);
    auto inDisc = [&](int64_t x, int64_t y, int64_t cx, int64_t cy) {
        const int64_t row = y - cy + 10;
        return row >= 0 && row <= 20 && cx - half[size_t(row)] <= x && x <= cx + half[size_t(row)];
    };
    EXPECT_TRUE(imageMatches(
        image,
        [&](int32_t x, int32_t y) {
            // Each pixel should count its discs: (23, 21) lies in both radius-10 discs and under
            // the large one, so it should read 3.
            const int n = 1 + inDisc(x, y, 20, 20) + inDisc(x, y, 26, 22);
            return Rgb{n, n, n};
        },
        0xEE));
}

}  // namespace
