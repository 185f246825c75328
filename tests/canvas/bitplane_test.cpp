// BitPlane: row packing, bit layout, bounds and the allocate/release life cycle.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "canvas/bitplane.h"

namespace {

// Checks BitPlane, a one-bit-per-pixel store whose rows are packed into stride bytes with the most
// significant bit first, together with pointInRect on inclusive rectangles. Each test allocates a
// plane, writes through setBit, then checks both testBit and the raw bytes, which storeOf copies
// out as stride times height bytes. The tests record two failure behaviours of allocate: a
// non-positive size returns 0 and keeps the old plane, while a size whose store cannot fit returns
// 0 and empties it. A plane without storage, whether never allocated or released, reads 0 and
// ignores writes.
std::vector<uint8_t> storeOf(const BitPlane& plane) {
    const uint8_t* p = plane.buffer();
    return std::vector<uint8_t>(p, p + size_t(plane.stride) * size_t(plane.height));
}

TEST(PointInRect, InclusiveOnAllFourEdges) {
    const PlaneRect r{-3, 2, 5, 7};
    struct Case {
        int32_t x, y;
        int expected;
    };
    // r spans x from -3 to 5 and y from 2 to 7; the four corners and an inner point give 1, one
    // step past each edge gives 0, and the INT_MIN and INT_MAX points check that the comparisons
    // do not wrap.
    const Case cases[] = {
        {-3, 2, 1},        {5, 7, 1},        {-3, 7, 1},      {5, 2, 1},      {0, 4, 1},
        {-4, 4, 0},        {6, 4, 0},        {0, 1, 0},       {0, 8, 0},      {INT_MIN, 4, 0},
        {INT_MAX, 4, 0},   {0, INT_MIN, 0},  {0, INT_MAX, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pointInRect(c.x, c.y, r), c.expected) << c.x << "," << c.y;
    // A rectangle covering the whole int32_t range still contains its extreme corner, so
    // containment must not rest on a width or height that would overflow.
    const PlaneRect all{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    EXPECT_EQ(pointInRect(INT_MIN, INT_MAX, all), 1);
}

struct SizeCase {
    int32_t width, height;
    uint32_t stride;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.width << "x" << c.height; }

class BitPlaneSize : public ::testing::TestWithParam<SizeCase> {};

// Bounds come out as the inclusive rectangle 0..width-1 by 0..height-1, so bounds.right is 7 for
// width 8.
TEST_P(BitPlaneSize, StrideBoundsAndClearStore) {
    const SizeCase c = GetParam();
    BitPlane plane;
    ASSERT_EQ(plane.allocate(c.width, c.height), 1);
    EXPECT_EQ(plane.width, c.width);
    EXPECT_EQ(plane.height, c.height);
    EXPECT_EQ(plane.stride, c.stride);
    EXPECT_EQ(plane.bounds.left, 0);
    EXPECT_EQ(plane.bounds.top, 0);
    EXPECT_EQ(plane.bounds.right, c.width - 1);
    EXPECT_EQ(plane.bounds.bottom, c.height - 1);
    ASSERT_NE(plane.buffer(), nullptr);
    // Reading every byte also lets the address sanitizer prove the store is
    // at least height x stride bytes.
    for (uint8_t b : storeOf(plane)) ASSERT_EQ(b, 0);
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) ASSERT_EQ(plane.testBit(x, y), 0);
}

// stride is the width rounded up to whole bytes: 9 pixels take 2 bytes, 33 take 5, 17 take 3 and
// 640 take 80, while 8 and 16 show no rounding on an exact multiple.
INSTANTIATE_TEST_SUITE_P(Sizes, BitPlaneSize,
                         ::testing::Values(SizeCase{8, 1, 1}, SizeCase{9, 1, 2}, SizeCase{1, 1, 1},
                                           SizeCase{33, 2, 5}, SizeCase{16, 3, 2},
                                           SizeCase{17, 2, 3}, SizeCase{640, 480, 80}));

struct BitCase {
    int32_t x, y;
    size_t byte;
    uint8_t mask;
};

TEST(BitPlane, EachBitLivesInItsByteUnderItsMask) {
    // At width 640 the stride is 80, so (x, y) lives in byte y*80 + x/8 under mask 0x80 >> x%8:
    // (3, 2) is byte 160 with mask 0x10, and (9, 0) is byte 1 with mask 0x40.
    const BitCase cases[] = {
        {0, 0, 0, 0x80},   {7, 0, 0, 0x01},       {9, 0, 1, 0x40},
        {3, 2, 160, 0x10}, {8, 1, 81, 0x80},      {639, 479, 479 * 80 + 79, 0x01},
    };
    BitPlane plane;
    ASSERT_EQ(plane.allocate(640, 480), 1);
    for (const BitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        plane.setBit(c.x, c.y, 1);
        std::vector<uint8_t> expected(size_t(80) * 480, 0);
        expected[c.byte] = c.mask;
        EXPECT_EQ(storeOf(plane), expected);
        EXPECT_EQ(plane.testBit(c.x, c.y), 1);
        // Clearing the bit again must restore an all-zero store, so every case starts from a clear
        // plane.
        plane.setBit(c.x, c.y, 0);
        EXPECT_EQ(storeOf(plane), std::vector<uint8_t>(size_t(80) * 480, 0));
        EXPECT_EQ(plane.testBit(c.x, c.y), 0);
    }
}

TEST(BitPlane, TestBitIsExactlyOneAtEveryPositionOfAByte) {
    BitPlane plane;
    ASSERT_EQ(plane.allocate(16, 1), 1);
    // Setting all sixteen bits of two bytes checks that testBit returns exactly 1, not the masked
    // byte value, at every bit position.
    for (int32_t x = 0; x < 16; ++x) plane.setBit(x, 0, 1);
    EXPECT_EQ(plane.buffer()[0], 0xFF);
    EXPECT_EQ(plane.buffer()[1], 0xFF);
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(plane.testBit(x, 0), 1) << x;
}

TEST(BitPlane, OnlyValueOneSetsAnyOtherValueClears) {
    const int32_t clearing[] = {0, 2, -1, 3, 257, INT_MIN, INT_MAX};
    BitPlane plane;
    // Width 9 gives a 2-byte stride, so row 1 starts at byte 2 and x = 4 and 5 sit under masks
    // 0x08 and 0x04.
    ASSERT_EQ(plane.allocate(9, 2), 1);
    for (int32_t value : clearing) {
        SCOPED_TRACE(value);
        plane.setBit(4, 1, value);  // on a clear bit: stays clear
        EXPECT_EQ(plane.buffer()[2], 0);
        plane.setBit(4, 1, 1);
        plane.setBit(5, 1, 1);
        EXPECT_EQ(plane.buffer()[2], 0x08 | 0x04);
        plane.setBit(4, 1, value);  // on a set bit: clears it and only it
        EXPECT_EQ(plane.buffer()[2], 0x04);
        EXPECT_EQ(plane.testBit(4, 1), 0);
        // Bit 5 is cleared so the next value starts from a zero byte again.
        plane.setBit(5, 1, 0);
    }
}

TEST(BitPlane, OutsideBoundsNothingIsReadOrWritten) {
    // Width 10: the last byte of each row holds six bits beyond the width.
    const int32_t points[][2] = {
        {10, 0}, {15, 0}, {16, 0}, {-1, 0}, {0, -1}, {0, 3},   {10, 2},
        {-8, 1}, {INT_MIN, 0}, {0, INT_MIN}, {INT_MAX, 1}, {1, INT_MAX}, {INT_MAX, INT_MAX},
    };
    BitPlane plane;
    ASSERT_EQ(plane.allocate(10, 3), 1);
    ASSERT_EQ(plane.stride, 2u);
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        // All six bytes (stride 2 times height 3) are filled with ones to show that a clearing
        // write outside bounds does nothing; the zero fill below does the same for a setting
        // write. Points 10 to 15 fall on stored padding bits that lie outside the width.
        std::memset(plane.buffer(), 0xFF, 6);
        EXPECT_EQ(plane.testBit(p[0], p[1]), 0);
        plane.setBit(p[0], p[1], 0);
        EXPECT_EQ(storeOf(plane), std::vector<uint8_t>(6, 0xFF));
        std::memset(plane.buffer(), 0, 6);
        plane.setBit(p[0], p[1], 1);
        EXPECT_EQ(storeOf(plane), std::vector<uint8_t>(6, 0));
    }
}

TEST(BitPlane, NonPositiveSizeKeepsThePlaneAsItWas) {
    const int32_t sizes[][2] = {{0, 5}, {5, -1}, {0, 0}, {-3, -3}, {INT_MIN, 5}, {5, INT_MIN}};
    // A rejected size returns 0 and keeps the old storage pointer, sizes and bits, unlike an
    // oversized request, which empties the plane.
    BitPlane plane;
    ASSERT_EQ(plane.allocate(12, 4), 1);
    plane.setBit(11, 3, 1);
    plane.setBit(0, 0, 1);
    const uint8_t* store = plane.buffer();
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1]);
        EXPECT_EQ(plane.allocate(s[0], s[1]), 0);
        EXPECT_EQ(plane.buffer(), store);
        EXPECT_EQ(plane.width, 12);
        EXPECT_EQ(plane.height, 4);
        EXPECT_EQ(plane.stride, 2u);
        EXPECT_EQ(plane.bounds.right, 11);
        EXPECT_EQ(plane.bounds.bottom, 3);
        EXPECT_EQ(plane.testBit(11, 3), 1);
        EXPECT_EQ(plane.testBit(0, 0), 1);
    }
}

TEST(BitPlane, ReallocatingStartsAFreshClearPlane) {
    BitPlane plane;
    ASSERT_EQ(plane.allocate(20, 5), 1);
    plane.setBit(3, 3, 1);
    // Reallocating at the same size still yields a cleared store, so allocate never keeps old
    // contents.
    ASSERT_EQ(plane.allocate(20, 5), 1);
    EXPECT_EQ(plane.testBit(3, 3), 0);
    ASSERT_EQ(plane.allocate(3, 40), 1);
    EXPECT_EQ(plane.stride, 1u);
    // Width 3 still needs one byte per row.
    EXPECT_EQ(plane.testBit(2, 39), 0);
    EXPECT_EQ(plane.testBit(3, 3), 0);  // beyond the new width
}

TEST(BitPlane, WithoutStorageReadsZeroAndWritesNothing) {
    // A default plane has no buffer and all sizes zero.
    BitPlane never;
    EXPECT_EQ(never.buffer(), nullptr);
    EXPECT_EQ(never.width, 0);
    EXPECT_EQ(never.height, 0);
    EXPECT_EQ(never.stride, 0u);
    never.setBit(0, 0, 1);
    EXPECT_EQ(never.testBit(0, 0), 0);

    BitPlane released;
    ASSERT_EQ(released.allocate(8, 8), 1);
    released.setBit(2, 2, 1);
    released.release();
    EXPECT_EQ(released.buffer(), nullptr);
    EXPECT_EQ(released.testBit(2, 2), 0);
    released.setBit(2, 2, 1);  // must not touch freed memory
    EXPECT_EQ(released.testBit(2, 2), 0);
    released.release();  // a second release is harmless
    ASSERT_EQ(released.allocate(8, 8), 1);
    EXPECT_EQ(released.testBit(2, 2), 0);
}

TEST(BitPlane, SizeBeyondAnyStoreFailsAndLeavesThePlaneEmpty) {
    // Each of these needs more than 4 GiB; the byte count must be computed
    // without overflow and the request refused.
    const int32_t sizes[][2] = {
        {INT32_MAX, INT32_MAX}, {INT32_MAX, 100}, {100000, 400000}, {64, INT32_MAX}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1]);
        BitPlane plane;
        // Starting from a live plane shows that the refused request drops the old storage rather
        // than keeping it.
        ASSERT_EQ(plane.allocate(16, 2), 1);
        EXPECT_EQ(plane.allocate(s[0], s[1]), 0);
        EXPECT_EQ(plane.buffer(), nullptr);
        EXPECT_EQ(plane.testBit(0, 0), 0);
        plane.setBit(0, 0, 1);
        // The far corner of the refused size must not be written either, since no storage stands
        // behind it.
        plane.setBit(s[0] - 1, s[1] - 1, 1);
        EXPECT_EQ(plane.testBit(0, 0), 0);
        ASSERT_EQ(plane.allocate(16, 2), 1);  // usable again afterwards
        plane.setBit(15, 1, 1);
        EXPECT_EQ(plane.testBit(15, 1), 1);
    }
}

}  // namespace
