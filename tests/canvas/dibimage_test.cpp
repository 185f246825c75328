// DibImage: row sizes, bottom-up addressing, pixel access with its failure
// outputs, saturation, creation failures and the palette.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "canvas/dibimage.h"
#include "image_check.h"

namespace {

// Checks DibImage, an image built on BitPlane whose pixel store is rows of rowBytes bytes, each
// padded to a multiple of four bytes and kept bottom-up, so picture row 0 is the last stored row.
// setPixel and addPixel write only 24-bit images, storing channels blue, green, red, while
// getPixel, pixelRgb and paletteIndex each accept a different set of depths and clear or keep
// their outputs on failure as the parameterised cases record. The tests also record which failed
// create calls keep the old image and which empty it, and show that the 256-entry palette lives
// apart from the pixel store and survives create and release. depths lists the depths create is
// expected to accept.
const int32_t depths[] = {1, 3, 4, 8, 16, 24, 48};

// Views the image through its BitPlane base, whose stride and height the row tests compare with
// rowBytes and height.
const BitPlane& planeOf(const DibImage& image) { return image; }

// Asserts every accessor of an image with no store: zero sizes, null pointers, and pixel reads
// returning 0 with their -7 outputs left as they were.
void expectEmpty(const DibImage& image) {
    EXPECT_EQ(image.width(), 0);
    EXPECT_EQ(image.height(), 0);
    EXPECT_EQ(image.bitsPerPixel(), 0);
    EXPECT_EQ(image.rowBytes(), 0);
    EXPECT_EQ(image.pixels(), nullptr);
    EXPECT_EQ(image.rowPointer(0), nullptr);
    EXPECT_EQ(image.rowDone, nullptr);
    int32_t r = -7, g = -7, b = -7;
    EXPECT_EQ(image.getPixel(0, 0, r, g, b), 0);
    EXPECT_EQ(image.pixelRgb(0, 0, r, g, b), 0);
    EXPECT_EQ(Rgb({r, g, b}), Rgb({-7, -7, -7}));
}

struct RowCase {
    int32_t width, height, bits, rowBytes;
};

void PrintTo(const RowCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " depth " << c.bits;
}

class DibRowSize : public ::testing::TestWithParam<RowCase> {};

TEST_P(DibRowSize, RowBytesAndAZeroStoreOfHeightRows) {
    const RowCase c = GetParam();
    DibImage image;
    ASSERT_EQ(image.create(c.width, c.height, c.bits), 1);
    EXPECT_EQ(image.rowBytes(), c.rowBytes);
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);
    EXPECT_EQ(image.bitsPerPixel(), c.bits);
    // The plane underneath holds one stored row per plane row.
    EXPECT_EQ(int64_t(planeOf(image).stride), c.rowBytes);
    EXPECT_EQ(planeOf(image).height, c.height);
    ASSERT_NE(image.pixels(), nullptr);
    ASSERT_NE(image.rowDone, nullptr);
    for (uint8_t b : storeOf(image)) ASSERT_EQ(b, 0);
}

// 1366 pixels at 24 bits need 4098 bytes and round up to 4100; 33 pixels at 4 bits need 132 bits,
// 17 bytes, rounded to 20; 3 pixels at 48 bits need 18 bytes, rounded to 20. At depth 3, 33 pixels
// take three times the 8 bytes of a 1-bit row.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DibRowSize,
    ::testing::Values(RowCase{640, 480, 24, 1920}, RowCase{1366, 768, 24, 4100},
                      RowCase{5, 1, 24, 16}, RowCase{1, 1, 24, 4}, RowCase{4, 2, 24, 12},
                      RowCase{33, 1, 3, 24}, RowCase{1, 1, 3, 12}, RowCase{32, 1, 3, 12},
                      RowCase{33, 1, 1, 8}, RowCase{32, 1, 1, 4}, RowCase{33, 1, 4, 20},
                      RowCase{152, 112, 8, 152}, RowCase{5, 2, 8, 8}, RowCase{3, 1, 16, 8},
                      RowCase{1, 1, 48, 8}, RowCase{3, 1, 48, 20}));

TEST(DibImage, RowBytesRuleForEveryDepthAndSmallWidths) {
    for (int32_t bits : depths) {
        for (int32_t w = 1; w <= 100; ++w) {
            SCOPED_TRACE(testing::Message() << "width " << w << " depth " << bits);
            DibImage image;
            ASSERT_EQ(image.create(w, 1, bits), 1);
            // Every depth pads its row to a multiple of 4 bytes; depth 3 is checked against the
            // 1-bit rule because its row is three padded bit rows, not width times 3 bits rounded.
            const int64_t row = image.rowBytes();
            EXPECT_EQ(row % 4, 0);
            if (bits == 3) {
                // Three times the padded row of a 1-bit image of this width.
                DibImage mono;
                ASSERT_EQ(mono.create(w, 1, 1), 1);
                EXPECT_EQ(row, 3 * int64_t(mono.rowBytes()));
            } else {
                // The smallest multiple of 32 bits that holds the row.
                const int64_t used = int64_t(w) * bits;
                EXPECT_GE(8 * row, used);
                EXPECT_LT(8 * row - used, 32);
            }
        }
    }
}

TEST(DibImage, PictureRowsAreStoredBottomUp) {
    const int32_t w = 5, h = 4;  // 16-byte rows, one padding byte each
    DibImage image;
    ASSERT_EQ(image.create(w, h, 24), 1);
    ASSERT_EQ(image.rowBytes(), 16);
    uint8_t* store = image.pixels();

    // Red 255 lands in the third byte of the last stored row, because each pixel is stored blue,
    // green, red.
    EXPECT_EQ(image.setPixel(0, 0, 255, 0, 0), 1);
    EXPECT_EQ(store[(h - 1) * 16 + 0], 0);
    EXPECT_EQ(store[(h - 1) * 16 + 1], 0);
    EXPECT_EQ(store[(h - 1) * 16 + 2], 255);
    EXPECT_EQ(image.setPixel(0, h - 1, 1, 2, 3), 1);
    EXPECT_EQ(store[0], 3);
    EXPECT_EQ(store[1], 2);
    EXPECT_EQ(store[2], 1);

    // Picture row y starts (h - 1 - y) rows into the store; rows outside 0..h-1 give a null
    // pointer, including the INT_MIN and INT_MAX extremes.
    EXPECT_EQ(image.rowPointer(h - 1), store);
    for (int32_t y = 0; y < h; ++y) EXPECT_EQ(image.rowPointer(y), store + (h - 1 - y) * 16);
    for (int32_t y : {h, -1, INT_MIN, INT_MAX}) EXPECT_EQ(image.rowPointer(y), nullptr) << y;

    // A distinct colour per pixel lands at its own offset; padding stays 0.
    auto colour = [](int32_t x, int32_t y) { return Rgb{10 * x + y, 100 + y, 200 + x}; };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            Rgb c = colour(x, y);
            ASSERT_EQ(image.setPixel(x, y, c.red, c.green, c.blue), 1);
        }
    // The last argument of imageMatches is the value expected in every padding byte, here the 0
    // left by create.
    EXPECT_TRUE(imageMatches(image, colour, 0));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            int32_t r, g, b;
            ASSERT_EQ(image.getPixel(x, y, r, g, b), 1);
            EXPECT_EQ(Rgb({r, g, b}), colour(x, y));
        }
}

TEST(DibImage, ChannelsAreStoredAsTheirLowEightBits) {
    DibImage image;
    ASSERT_EQ(image.create(3, 3, 24), 1);
    // 0x1FF keeps 0xFF, 256 keeps 0 and -1 keeps 0xFF, so values are cut to their low byte rather
    // than clamped to 0..255.
    EXPECT_EQ(image.setPixel(1, 1, 0x1FF, 256, -1), 1);
    EXPECT_EQ(storedPixel(image, 1, 1), Rgb({255, 0, 255}));
}

TEST(DibImage, PixelWritesOutsideTheImageChangeNoByte) {
    const int32_t points[][2] = {{5, 0},       {0, -1},      {-1, 0},      {0, 3},
                                 {5, 2},       {INT_MIN, 0}, {0, INT_MAX}, {INT_MAX, INT_MAX},
                                 {INT_MIN, INT_MIN}};
    DibImage image;
    ASSERT_EQ(image.create(5, 3, 24), 1);
    // Padding bytes are marked 0xEE so that a stray write into them would show in the byte
    // comparison.
    markPadding(image, 0xEE);
    image.setPixel(2, 1, 9, 9, 9);
    const std::vector<uint8_t> before = storeOf(image);
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        EXPECT_EQ(image.setPixel(p[0], p[1], 255, 255, 255), 0);
        EXPECT_EQ(image.addPixel(p[0], p[1], 255, 255, 255), 0);
        EXPECT_EQ(storeOf(image), before);
    }
}

// Failure outputs: -7 marks an output that must be left untouched.
enum Kind { Bits24, Bits8, Bits16, Empty, Released };

struct ReadCase {
    // Picks the image make builds; result is the expected return value and outputs the expected r,
    // g, b afterwards, where paletteIndex uses only red, holding the index.
    Kind kind;
    int32_t x, y;
    int result;
    Rgb outputs;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    // Indexed by Kind, so the names must stay in the enum's order.
    static const char* const kinds[] = {"24-bit image", "8-bit image", "16-bit image",
                                        "empty image", "released image"};
    *out << kinds[c.kind] << " at " << coordinateText(c.x) << "," << coordinateText(c.y);
}

class PixelReads : public ::testing::TestWithParam<ReadCase> {
protected:
    // A 4 x 3 image of the given kind whose pixel (1, 2) is set: colour
    // (10, 20, 30) at 24 bits, palette index 249 at 8 bits.
    void make(Kind kind) {
        if (kind == Empty) return;
        // Released builds a 24-bit image like Bits24, stores its pixel, and then releases it.
        const int32_t bits = kind == Bits8 ? 8 : kind == Bits16 ? 16 : 24;
        ASSERT_EQ(image.create(4, 3, bits), 1);
        if (bits == 24) storePixel(image, 1, 2, Rgb{10, 20, 30});
        if (bits == 8) image.pixels()[1] = 249;  // picture row 2 is stored first
        if (kind == Released) image.release();
    }
    DibImage image;
};

// untouched matches the -7 seeds of every read; cleared is what a failing 24-bit read writes.
const Rgb untouched{-7, -7, -7};
const Rgb cleared{0, 0, 0};

TEST_P(PixelReads, GetPixel) {
    const ReadCase c = GetParam();
    make(c.kind);
    int32_t r = -7, g = -7, b = -7;
    EXPECT_EQ(image.getPixel(c.x, c.y, r, g, b), c.result);
    EXPECT_EQ(Rgb({r, g, b}), c.outputs);
}

// getPixel reads only 24-bit images: there an out-of-range point returns 0 and clears all three
// outputs, while an 8-bit, 16-bit, empty or released image returns 0 and leaves them untouched.
// (0, 0) reads the black of a fresh store.
INSTANTIATE_TEST_SUITE_P(
    Outputs, PixelReads,
    ::testing::Values(ReadCase{Bits24, 1, 2, 1, {10, 20, 30}}, ReadCase{Bits24, 0, 0, 1, cleared},
                      ReadCase{Bits24, -1, 0, 0, cleared}, ReadCase{Bits24, 4, 0, 0, cleared},
                      ReadCase{Bits24, 0, 3, 0, cleared}, ReadCase{Bits24, 0, -1, 0, cleared},
                      ReadCase{Bits24, INT_MIN, INT_MAX, 0, cleared},
                      ReadCase{Bits8, 1, 2, 0, untouched}, ReadCase{Bits8, -1, 0, 0, untouched},
                      ReadCase{Bits16, 1, 2, 0, untouched}, ReadCase{Empty, 0, 0, 0, untouched},
                      ReadCase{Released, 1, 2, 0, untouched}));

class PixelRgbReads : public PixelReads {};

TEST_P(PixelRgbReads, PixelRgb) {
    const ReadCase c = GetParam();
    make(c.kind);
    int32_t r = -7, g = -7, b = -7;
    EXPECT_EQ(image.pixelRgb(c.x, c.y, r, g, b), c.result);
    EXPECT_EQ(Rgb({r, g, b}), c.outputs);
}

// pixelRgb also reads 8-bit images through the palette, but unlike the 24-bit case an out-of-range
// point on an 8-bit image leaves the outputs untouched.
INSTANTIATE_TEST_SUITE_P(
    Outputs, PixelRgbReads,
    ::testing::Values(ReadCase{Bits24, 1, 2, 1, {10, 20, 30}}, ReadCase{Bits24, 4, 0, 0, cleared},
                      ReadCase{Bits24, 0, -1, 0, cleared},
                      // Index 249 of the default palette is red; index 0 is black.
                      ReadCase{Bits8, 1, 2, 1, {255, 0, 0}}, ReadCase{Bits8, 0, 0, 1, cleared},
                      ReadCase{Bits8, 4, 0, 0, untouched}, ReadCase{Bits8, 0, 3, 0, untouched},
                      ReadCase{Bits8, INT_MIN, 0, 0, untouched},
                      ReadCase{Bits16, 1, 2, 0, untouched}, ReadCase{Empty, 0, 0, 0, untouched},
                      ReadCase{Released, 1, 2, 0, untouched}));

class PaletteIndexReads : public PixelReads {};

TEST_P(PaletteIndexReads, PaletteIndex) {
    const ReadCase c = GetParam();
    make(c.kind);
    int32_t index = -7;
    EXPECT_EQ(image.paletteIndex(c.x, c.y, index), c.result);
    EXPECT_EQ(index, c.outputs.red);
}

// paletteIndex accepts only 8-bit images, and (3, 0) was never written, so its index is 0.
INSTANTIATE_TEST_SUITE_P(
    Outputs, PaletteIndexReads,
    ::testing::Values(ReadCase{Bits8, 1, 2, 1, {249, 0, 0}}, ReadCase{Bits8, 3, 0, 1, {0, 0, 0}},
                      ReadCase{Bits8, -1, 0, 0, untouched}, ReadCase{Bits8, 4, 0, 0, untouched},
                      ReadCase{Bits8, 0, 3, 0, untouched}, ReadCase{Bits8, 0, -1, 0, untouched},
                      ReadCase{Bits24, 1, 2, 0, untouched}, ReadCase{Empty, 0, 0, 0, untouched},
                      ReadCase{Released, 1, 2, 0, untouched}));

TEST(DibImage, PixelWritesNeedATwentyFourBitImage) {
    DibImage image;
    ASSERT_EQ(image.create(4, 3, 8), 1);
    EXPECT_EQ(image.setPixel(0, 0, 1, 2, 3), 0);
    EXPECT_EQ(image.addPixel(0, 0, 1, 2, 3), 0);
    // Four 8-bit pixels fill one 4-byte row, so the 3-row store is 12 bytes and must stay all
    // zero.
    EXPECT_EQ(storeOf(image), std::vector<uint8_t>(12, 0));
    DibImage empty;
    EXPECT_EQ(empty.setPixel(0, 0, 1, 2, 3), 0);
    EXPECT_EQ(empty.addPixel(0, 0, 1, 2, 3), 0);
}

TEST(DibImage, AddPixelSaturatesEachChannelAt255) {
    struct Case {
        Rgb stored, amount, result;
    };
    // Each channel adds on its own and stops at 255: 100 + 100 gives 200, 250 + 10 gives 255, 201
    // + 55 gives 255, and 128 + 127 reaches exactly 255.
    const Case cases[] = {
        {{100, 250, 30}, {100, 10, 0}, {200, 255, 30}},
        {{0, 250, 0}, {0, 5, 0}, {0, 255, 0}},
        {{200, 54, 0}, {55, 200, 254}, {255, 254, 254}},
        {{201, 1, 128}, {55, 253, 127}, {255, 254, 255}},
        {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
        {{1, 2, 3}, {0, 0, 0}, {1, 2, 3}},
    };
    DibImage image;
    ASSERT_EQ(image.create(2, 2, 24), 1);  // 8-byte rows: two padding bytes
    markPadding(image, 0xEE);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " + " << c.amount);
        storePixel(image, 1, 0, c.stored);
        EXPECT_EQ(image.addPixel(1, 0, c.amount.red, c.amount.green, c.amount.blue), 1);
        EXPECT_EQ(storedPixel(image, 1, 0), c.result);
        // The matcher requires every other pixel to stay black and every padding byte to keep
        // 0xEE, so the addition touches only pixel (1, 0).
        EXPECT_TRUE(imageMatches(
            image, [&](int32_t x, int32_t y) { return x == 1 && y == 0 ? c.result : cleared; },
            0xEE));
    }
}

TEST(DibImage, UnsupportedDepthLeavesTheImageUnchanged) {
    // A rejected depth returns 0 and keeps the old store, size, depth and pixel, even when the
    // requested size differs from the current one.
    const int32_t badDepths[] = {32, 2, 0, -24, 5, 25, 64, INT_MIN, INT_MAX};
    DibImage image;
    ASSERT_EQ(image.create(10, 10, 24), 1);
    image.setPixel(3, 4, 1, 2, 3);
    const uint8_t* store = image.pixels();
    for (int32_t bits : badDepths) {
        SCOPED_TRACE(bits);
        EXPECT_EQ(image.create(10, 10, bits), 0);
        EXPECT_EQ(image.create(20, 3, bits), 0);
        EXPECT_EQ(image.pixels(), store);
        EXPECT_EQ(image.width(), 10);
        EXPECT_EQ(image.height(), 10);
        EXPECT_EQ(image.bitsPerPixel(), 24);
        EXPECT_EQ(image.rowBytes(), 32);
        EXPECT_EQ(storedPixel(image, 3, 4), Rgb({1, 2, 3}));
    }
    // On an image with no store, a rejected depth leaves it empty.
    DibImage empty;
    EXPECT_EQ(empty.create(10, 10, 32), 0);
    expectEmpty(empty);
}

TEST(DibImage, NonPositiveSizeLeavesTheImageEmpty) {
    // Unlike a bad depth, a non-positive size empties an image that held a 6 x 6 store, whatever
    // the depth asked for.
    const int32_t sizes[][2] = {{0, 10}, {10, 0}, {-1, 5}, {5, -1}, {INT_MIN, 1}, {1, INT_MIN}};
    for (int32_t bits : {24, 8, 3}) {
        for (const auto& s : sizes) {
            SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << " depth " << bits);
            DibImage image;
            ASSERT_EQ(image.create(6, 6, 24), 1);
            EXPECT_EQ(image.create(s[0], s[1], bits), 0);
            expectEmpty(image);
        }
    }
}

TEST(DibImage, UnfittableSizeFailsWithoutOverflowAndLeavesTheImageEmpty) {
    // Every one of these needs well over 4 GiB of pixel store.
    const int32_t cases[][3] = {{100000, 100000, 48}, {INT32_MAX, 1, 24},
                                {INT32_MAX, INT32_MAX, 48}, {INT32_MAX, INT32_MAX, 1},
                                {1, INT32_MAX, 24},      {100000, 50000, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << "x" << c[1] << " depth " << c[2]);
        DibImage image;
        ASSERT_EQ(image.create(6, 6, 24), 1);
        // 100000 x 50000 at 8 bits alone needs 5,000,000,000 bytes; each refusal also empties the
        // previously valid 6 x 6 image.
        EXPECT_EQ(image.create(c[0], c[1], c[2]), 0);
        expectEmpty(image);
        // Writes to the emptied image, addDisc included, must do nothing rather than touch the old
        // store.
        image.setPixel(0, 0, 1, 1, 1);
        image.addDisc(0, 0, 3, 1, 1, 1);
        ASSERT_EQ(image.create(3, 3, 24), 1);  // usable again afterwards
        EXPECT_EQ(image.setPixel(2, 2, 1, 1, 1), 1);
    }
}

TEST(DibImage, RowTooWideForThePlaneNeverGetsAShortStore) {
    // 178956972 pixels at 24 bits make a 536870916-byte row, whose width in
    // bits is 2^32 + 32: truncated to 32 bits it would ask for a 4-byte row.
    // Either the image fails and is empty, or every row is really there.
    DibImage image;
    if (image.create(178956972, 1, 24) == 0) {
        expectEmpty(image);
    } else {
        EXPECT_EQ(image.rowBytes(), 536870916);
        EXPECT_EQ(int64_t(planeOf(image).stride), int64_t(image.rowBytes()));
    }
}

TEST(DibImage, CreateAgainStartsBlackAndReleaseEmpties) {
    DibImage image;
    ASSERT_EQ(image.create(7, 5, 24), 1);
    image.setPixel(6, 4, 255, 255, 255);
    ASSERT_EQ(image.create(7, 5, 24), 1);
    // Seven pixels at 24 bits take 21 bytes padded to 24, so five rows make 120 bytes, all zero
    // again after the second create.
    EXPECT_EQ(storeOf(image), std::vector<uint8_t>(5 * 24, 0));
    image.release();
    expectEmpty(image);
    image.release();
    expectEmpty(image);
}

// Reads one palette entry, expecting success; the outputs start at -7 so that a missing write
// would show.
Rgb entryOf(const DibImage& image, int index) {
    int32_t r = -7, g = -7, b = -7;
    EXPECT_EQ(image.paletteEntry(index, r, g, b), 1);
    return Rgb{r, g, b};
}

TEST(DibImage, PaletteEntryIndexBoundsAndLowBits) {
    DibImage image;
    uint8_t before[256][4];
    // A snapshot of the default palette shows that a refused index changes no entry.
    std::memcpy(before, image.palette, sizeof before);
    for (int32_t index : {256, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(image.setPaletteEntry(index, 1, 2, 3), 0);
        EXPECT_EQ(std::memcmp(before, image.palette, sizeof before), 0);
        int32_t r = -7, g = -7, b = -7;
        EXPECT_EQ(image.paletteEntry(index, r, g, b), 0);
        EXPECT_EQ(Rgb({r, g, b}), untouched);
    }
    EXPECT_EQ(image.setPaletteEntry(0, 1, 2, 3), 1);
    // 266 is stored as 10, -1 as 255 and 511 as 255, the same low-byte rule as for pixel channels.
    EXPECT_EQ(image.setPaletteEntry(255, 266, -1, 511), 1);
    EXPECT_EQ(entryOf(image, 0), Rgb({1, 2, 3}));
    EXPECT_EQ(entryOf(image, 255), Rgb({10, 255, 255}));
    // The fourth byte of the entry stays 0 after setPaletteEntry.
    EXPECT_EQ(image.palette[255][3], 0);
    // Entry 254 keeps its default, so the write reached entry 255 only.
    EXPECT_EQ(entryOf(image, 254), Rgb({0, 255, 255}));
}

TEST(DibImage, PaletteOutlivesCreateAndReleaseAndServesPixelRgb) {
    DibImage image;
    // The entry is set before any create, so the palette does not depend on a pixel store
    // existing.
    ASSERT_EQ(image.setPaletteEntry(249, 1, 2, 3), 1);
    ASSERT_EQ(image.create(3, 2, 8), 1);
    // At 8 bits each pixel is one byte, so byte 2 of picture row 0 is pixel (2, 0).
    image.rowPointer(0)[2] = 249;
    int32_t r, g, b;
    EXPECT_EQ(image.pixelRgb(2, 0, r, g, b), 1);
    EXPECT_EQ(Rgb({r, g, b}), Rgb({1, 2, 3}));
    image.release();
    ASSERT_EQ(image.create(3, 2, 24), 1);
    // After release and a 24-bit create, the entry still holds the value set before.
    EXPECT_EQ(entryOf(image, 249), Rgb({1, 2, 3}));
}

}  // namespace
