// Spans, rectangles, row copies and colour replacement.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "canvas/dibimage.h"
#include "image_check.h"

namespace {

// Each channel sits at a different distance from 255, so saturation shows channel by channel.
const Rgb background{200, 10, 255};

// A 24-bit image with every pixel set to one colour and marked padding.
void paint(DibImage& image, Rgb colour, uint8_t padding) {
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x) storePixel(image, x, y, colour);
    markPadding(image, padding);
}

// One span test: the two ends as passed, the row, and the columns expected after clipping.
struct SpanCase {
    int32_t x0, x1, y;
    int32_t lo, hi;  // columns drawn on row y; lo > hi when nothing is drawn
};

// gtest prints the parameter with this in failure messages; ends at the 32-bit limits print as
// INT_MIN or INT_MAX.
void PrintTo(const SpanCase& c, std::ostream* out) {
    *out << "columns " << coordinateText(c.x0) << " to " << coordinateText(c.x1) << " on row "
         << coordinateText(c.y);
}

class Spans : public ::testing::TestWithParam<SpanCase> {
protected:
    void SetUp() override {
        ASSERT_EQ(image.create(10, 4, 24), 1);  // 32-byte rows, two padding bytes
        // A span may change only its own pixels, so every other pixel and each 0xEE padding byte
        // is checked.
        paint(image, background, 0xEE);
    }
    ::testing::AssertionResult onlySpanIs(Rgb colour) {
        const SpanCase c = GetParam();
        return imageMatches(
            image,
            [&](int32_t x, int32_t y) {
                // With lo set to none (INT_MAX) and hi 0 the range is empty, so every pixel must
                // keep the background.
                return y == c.y && c.lo <= x && x <= c.hi ? colour : background;
            },
            0xEE);
    }
    DibImage image;
};

TEST_P(Spans, FillSpanWritesTheClippedRun) {
    const SpanCase c = GetParam();
    image.fillSpan(c.x0, c.x1, c.y, 1, 2, 3);
    EXPECT_TRUE(onlySpanIs(Rgb{1, 2, 3}));
}

TEST_P(Spans, AddSpanSaturatesTheClippedRun) {
    const SpanCase c = GetParam();
    image.addSpan(c.x0, c.x1, c.y, 100, 100, 100);
    // Adding 100 to the background (200, 10, 255) gives 300, 110 and 355; the first and last stop
    // at 255 while green becomes 110.
    EXPECT_TRUE(onlySpanIs(Rgb{255, 110, 255}));
}

const int32_t none = INT_MAX;  // lo of a span that draws nothing

// Ends are taken in either order ({5, 2} draws 2 to 5) and clipped to columns 0 to 9; INT_MIN to
// INT_MAX covers the whole row, and a row outside 0 to 3 draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Clipping, Spans,
    ::testing::Values(SpanCase{5, 2, 1, 2, 5}, SpanCase{2, 5, 1, 2, 5}, SpanCase{3, 3, 0, 3, 3},
                      SpanCase{-10, -1, 1, none, 0}, SpanCase{10, 13, 1, none, 0},
                      SpanCase{-10, 3, 1, 0, 3}, SpanCase{-1, 10, 2, 0, 9},
                      SpanCase{INT_MIN, INT_MAX, 3, 0, 9}, SpanCase{INT_MAX, INT_MIN, 2, 0, 9},
                      SpanCase{INT_MIN, -1, 0, none, 0}, SpanCase{INT_MIN, 0, 0, 0, 0},
                      SpanCase{9, INT_MAX, 0, 9, 9}, SpanCase{10, INT_MAX, 0, none, 0},
                      SpanCase{0, 9, -1, none, 0}, SpanCase{0, 9, 4, none, 0},
                      SpanCase{0, 9, INT_MIN, none, 0}, SpanCase{0, 9, INT_MAX, none, 0}));

TEST(Drawing, NothingIsDrawnOnEightBitOrEmptyImages) {
    DibImage indexed;
    // Eight 8-bit pixels fill an 8-byte row, so the store is 64 bytes; every one must still be
    // zero after all the calls.
    ASSERT_EQ(indexed.create(8, 8, 8), 1);
    indexed.fillSpan(0, 7, 3, 255, 255, 255);
    indexed.addSpan(0, 7, 3, 255, 255, 255);
    indexed.fillRect(0, 0, 7, 7, 255, 255, 255);
    indexed.drawLine(0, 0, 7, 5, 255, 255, 255);
    indexed.addDisc(4, 4, 3, 255, 255, 255);
    indexed.addDisc(4, 4, 0, 255, 255, 255);
    EXPECT_EQ(storeOf(indexed), std::vector<uint8_t>(64, 0));

    DibImage empty;  // must not crash or write anywhere
    empty.fillSpan(0, 7, 0, 255, 255, 255);
    empty.addSpan(0, 7, 0, 255, 255, 255);
    empty.fillRect(0, 0, 7, 7, 255, 255, 255);
    empty.drawLine(0, 0, 7, 5, 255, 255, 255);
    empty.addDisc(0, 0, 3, 255, 255, 255);
    empty.addDisc(0, 0, 2000, 255, 255, 255);
    // No call may allocate pixels for the empty image.
    EXPECT_EQ(empty.pixels(), nullptr);
}

// Corners may be given in any order; the drawn area includes both of them.
struct RectCase {
    int32_t x0, y0, x1, y1;
    int32_t left, right, top, bottom;  // drawn area; left > right when nothing
};

void PrintTo(const RectCase& c, std::ostream* out) {
    *out << "corners " << coordinateText(c.x0) << "," << coordinateText(c.y0) << " and "
         << coordinateText(c.x1) << "," << coordinateText(c.y1);
}

class Rects : public ::testing::TestWithParam<RectCase> {};

// Black over the background: everything outside the clipped area, padding included, must be
// unchanged.
TEST_P(Rects, FillRectCoversBothCornersClipped) {
    const RectCase c = GetParam();
    DibImage image;
    ASSERT_EQ(image.create(12, 11, 24), 1);
    paint(image, background, 0xEE);
    image.fillRect(c.x0, c.y0, c.x1, c.y1, 0, 0, 0);
    EXPECT_TRUE(imageMatches(
        image,
        [&](int32_t x, int32_t y) {
            bool in = c.left <= x && x <= c.right && c.top <= y && y <= c.bottom;
            return in ? Rgb{0, 0, 0} : background;
        },
        0xEE));
}

// {3, 9, 1, 7} and {1, 7, 3, 9} give the same area; {11, 4, 30, −30} clips to column 11, rows 0 to
// 4; rectangles wholly off the image, such as {12, 0, 17, 5}, draw nothing.
INSTANTIATE_TEST_SUITE_P(
    CornersAndClipping, Rects,
    ::testing::Values(RectCase{0, 0, 11, 10, 0, 11, 0, 10}, RectCase{3, 9, 1, 7, 1, 3, 7, 9},
                      RectCase{1, 7, 3, 9, 1, 3, 7, 9}, RectCase{5, 5, 5, 5, 5, 5, 5, 5},
                      RectCase{-5, -5, 2, 2, 0, 2, 0, 2},
                      RectCase{INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 11, 0, 10},
                      RectCase{INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0, 11, 0, 10},
                      RectCase{11, 4, 30, -30, 11, 11, 0, 4},
                      RectCase{2, INT_MAX, 2, 10, 2, 2, 10, 10},
                      RectCase{12, 0, 17, 5, 1, 0, 0, 0}, RectCase{0, 11, 5, 14, 1, 0, 0, 0},
                      RectCase{0, INT_MIN, 0, -1, 1, 0, 0, 0},
                      RectCase{INT_MIN, 0, -1, 10, 1, 0, 0, 0}));

// --- copyRows -----------------------------------------------------------

Rgb sourceColour(int32_t x, int32_t y) { return Rgb{x, y, 77}; }
// Source colours carry the pixel's own x and y, so a row copied to the wrong place shows; every
// destination colour differs from every source colour in blue (5 against 77).
Rgb destinationColour(int32_t x, int32_t y) { return Rgb{200 + x, 100 + y, 5}; }

void paintWith(DibImage& image, Rgb (*colour)(int32_t, int32_t), uint8_t padding) {
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x) storePixel(image, x, y, colour(x, y));
    markPadding(image, padding);
}

struct CopyCase {
    int32_t y0, y1;
    int32_t lo, hi;  // rows copied; lo > hi when none
};

void PrintTo(const CopyCase& c, std::ostream* out) {
    *out << "rows " << coordinateText(c.y0) << " to " << coordinateText(c.y1);
}

class CopyRowRanges : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyRowRanges, CopiesTheClampedRangeWithPadding) {
    const CopyCase c = GetParam();
    DibImage destination, source;
    ASSERT_EQ(destination.create(5, 12, 24), 1);  // 16-byte rows, one padding byte
    ASSERT_EQ(source.create(5, 12, 24), 1);
    paintWith(destination, destinationColour, 0x11);
    paintWith(source, sourceColour, 0xAB);
    // The source must not change.
    const std::vector<uint8_t> sourceBefore = storeOf(source);
    // copyRows returns 1 when it accepts the pair of images.
    EXPECT_EQ(copyRows(&destination, &source, c.y0, c.y1), 1);
    EXPECT_EQ(storeOf(source), sourceBefore);
    for (int32_t y = 0; y < 12; ++y) {
        const bool copied = c.lo <= y && y <= c.hi;
        SCOPED_TRACE(testing::Message() << "row " << y << (copied ? " copied" : " kept"));
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(storedPixel(destination, x, y),
                      copied ? sourceColour(x, y) : destinationColour(x, y));
        // pixelOffset at x = 5 is the byte just past the last pixel, the row's only padding byte;
        // 0xAB there shows that padding was copied with the row.
        EXPECT_EQ(destination.pixels()[pixelOffset(destination, 5, y)], copied ? 0xAB : 0x11);
    }
}

// Ranges clamp to rows 0 to 11 in either order: {0, 12} copies every row, {INT_MAX, 11} only row
// 11, and ranges wholly outside, such as {12, 20}, copy none.
INSTANTIATE_TEST_SUITE_P(
    Ranges, CopyRowRanges,
    ::testing::Values(CopyCase{0, 12, 0, 11}, CopyCase{9, 3, 3, 9}, CopyCase{3, 9, 3, 9},
                      CopyCase{5, 5, 5, 5}, CopyCase{-5, -1, 1, 0}, CopyCase{-3, 0, 0, 0},
                      CopyCase{INT_MIN, -1, 1, 0}, CopyCase{INT_MIN, INT_MAX, 0, 11},
                      CopyCase{INT_MAX, 11, 11, 11}, CopyCase{12, 20, 1, 0},
                      CopyCase{INT_MAX, 12, 1, 0}));

// Null images, different widths, different bit depths and an empty source must each return 0 and
// leave every store as it was.
TEST(CopyRows, MismatchedImagesReturnZeroAndCopyNothing) {
    DibImage a, wider, indexed, empty;
    ASSERT_EQ(a.create(6, 4, 24), 1);
    ASSERT_EQ(wider.create(7, 4, 24), 1);
    ASSERT_EQ(indexed.create(6, 4, 8), 1);
    paintWith(wider, sourceColour, 0xAB);
    // Six 8-bit pixels take 6 bytes, padded to 8, so the four rows are the 32 bytes checked below.
    std::fill(indexed.pixels(), indexed.pixels() + 4 * indexed.rowBytes(), uint8_t(0x5A));
    const std::vector<uint8_t> before = storeOf(a), widerBefore = storeOf(wider);
    struct Case {
        DibImage* destination;
        const DibImage* source;
    };
    const Case cases[] = {{nullptr, &a}, {&a, nullptr}, {nullptr, nullptr}, {&a, &wider},
                          {&wider, &a},  {&a, &indexed}, {&indexed, &a},   {&a, &empty}};
    for (const Case& c : cases) EXPECT_EQ(copyRows(c.destination, c.source, 0, 3), 0);
    EXPECT_EQ(storeOf(a), before);
    EXPECT_EQ(storeOf(wider), widerBefore);
    EXPECT_EQ(storeOf(indexed), std::vector<uint8_t>(32, 0x5A));
}

TEST(CopyRows, DifferentHeightsCopyOnlyRowsBothImagesHave) {
    DibImage shortImage, tallImage;
    ASSERT_EQ(shortImage.create(5, 4, 24), 1);
    ASSERT_EQ(tallImage.create(5, 7, 24), 1);

    paintWith(shortImage, destinationColour, 0x11);
    paintWith(tallImage, sourceColour, 0xAB);
    // Rows are matched by picture row, not by stored position: with heights 4 and 7, picture row 0
    // sits at different offsets in the two stores, yet the short image must end up with the tall
    // image's top four rows.
    EXPECT_EQ(copyRows(&shortImage, &tallImage, 0, 100), 1);
    EXPECT_TRUE(imageMatches(shortImage, sourceColour, 0xAB));

    paintWith(shortImage, destinationColour, 0x11);
    paintWith(tallImage, sourceColour, 0xAB);
    // Reversed ends far outside both images clamp to the rows the two share.
    EXPECT_EQ(copyRows(&tallImage, &shortImage, INT_MAX, INT_MIN), 1);
    // Rows 0..3 come from the short image (padding 0x11 included), 4..6 stay.
    for (int32_t y = 0; y < 7; ++y) {
        SCOPED_TRACE(y);
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(storedPixel(tallImage, x, y),
                      y < 4 ? destinationColour(x, y) : sourceColour(x, y));
        EXPECT_EQ(tallImage.pixels()[pixelOffset(tallImage, 5, y)], y < 4 ? 0x11 : 0xAB);
    }
    // Rows 5 and 6 exist only in the taller image: nothing to copy.
    paintWith(tallImage, sourceColour, 0xAB);
    // Returns 1 even when the clamped range leaves nothing to copy.
    EXPECT_EQ(copyRows(&shortImage, &tallImage, 5, 6), 1);
    EXPECT_EQ(copyRows(&tallImage, &shortImage, 6, 5), 1);
    EXPECT_TRUE(imageMatches(tallImage, sourceColour, 0xAB));
}

TEST(CopyRows, AnImageOntoItselfIsUnchanged) {
    DibImage a;
    ASSERT_EQ(a.create(5, 3, 24), 1);
    paintWith(a, sourceColour, 0xAB);
    // Copying an image onto itself returns 1 and changes nothing.
    EXPECT_EQ(copyRows(&a, &a, 0, 3), 1);
    EXPECT_TRUE(imageMatches(a, sourceColour, 0xAB));
}

// --- replaceColor ---------------------------------------------------------

TEST(ReplaceColor, EveryMatchingPixelOfEveryRowPaddingUntouched) {
    const int32_t w = 1366, h = 3;  // 4100-byte rows: two padding bytes
    const Rgb red{255, 0, 0};
    struct Case {
        Rgb newColour, oldColour;  // as passed; stored bytes are the low 8 bits
        Rgb storedNew;
    };
    // The third case passes values outside 0 to 255: the old colour {511, 256, −256} has low bytes
    // {255, 0, 0} and so matches red, and the new colour is stored as {7, 255, 9}.
    const Case cases[] = {
        {{255, 255, 255}, red, {255, 255, 255}},
        {{0, 0, 0}, red, {0, 0, 0}},
        {{256 + 7, -1, 512 + 9}, {511, 256, -256}, {7, 255, 9}},
    };
    // Pixels that differ from red in one channel, or not at all in shape.
    const struct {
        // Pixels at both row ends and in the middle that are not red; each must keep its colour.
        int32_t x, y;
        Rgb colour;
    } others[] = {{0, 0, {254, 0, 0}},   {w - 1, 0, {255, 1, 0}}, {700, 1, {255, 0, 1}},
                  {w - 1, 2, {0, 0, 0}}, {0, 2, {255, 255, 255}}, {1, 1, {0, 0, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "new " << c.newColour << " old " << c.oldColour);
        DibImage image;
        ASSERT_EQ(image.create(w, h, 24), 1);
        // Checks the row size, so that each row has padding whose 0xFF markers must survive.
        ASSERT_EQ(image.rowBytes(), 4100);
        paint(image, red, 0xFF);
        for (const auto& o : others) storePixel(image, o.x, o.y, o.colour);
        // The new colour comes first, then the colour to replace.
        replaceColor(&image, c.newColour.red, c.newColour.green, c.newColour.blue,
                     c.oldColour.red, c.oldColour.green, c.oldColour.blue);
        EXPECT_TRUE(imageMatches(
            image,
            [&](int32_t x, int32_t y) {
                // Every pixel not listed in others started red and must now hold the stored new
                // colour.
                for (const auto& o : others)
                    if (o.x == x && o.y == y) return o.colour;
                return c.storedNew;
            },
            0xFF));
    }
}

TEST(ReplaceColor, EightBitEmptyOrNullImagesAreLeftAlone) {
    DibImage indexed;
    ASSERT_EQ(indexed.create(6, 2, 8), 1);
    // Six-byte rows padded to 8, two rows, 16 bytes; all 0xFF reads as white if taken as 24-bit
    // pixels, exactly the old colour passed, so any replacement would show.
    std::fill(indexed.pixels(), indexed.pixels() + 16, uint8_t(0xFF));
    replaceColor(&indexed, 0, 0, 0, 255, 255, 255);
    EXPECT_EQ(storeOf(indexed), std::vector<uint8_t>(16, 0xFF));
    DibImage empty;
    replaceColor(&empty, 1, 1, 1, 0, 0, 0);
    EXPECT_EQ(empty.pixels(), nullptr);
    // A null image must be ignored without a crash.
    replaceColor(nullptr, 1, 1, 1, 0, 0, 0);
}

}  // namespace
