// In-memory raster in the layout of a Windows device-independent bitmap:
// rows padded to 4 bytes and stored bottom-up, 24-bit pixels as blue, green,
// red. Picture coordinates: x = 0 left, y = 0 the top row (stored last).
#pragma once
#include <cstdint>

#include "canvas/bitplane.h"

class DibImage : public BitPlane {
public:
    DibImage();
    ~DibImage();

    // Accepted depths are 1, 3, 4, 8, 16, 24 and 48. 1 on success; 0 for an
    // unsupported depth (image unchanged), a non-positive size or a store that
    // cannot be had (image empty).
    int create(int32_t width, int32_t height, int32_t bitsPerPixel);
    void release();
    // Exchanges everything, stores included, with another image.
    void swap(DibImage& other);

    int32_t width() const { return imageWidth; }
    int32_t height() const { return imageHeight; }
    int32_t bitsPerPixel() const { return imageBits; }
    int32_t rowBytes() const { return imageRowBytes; }

    uint8_t* rowPointer(int32_t y) const;
    uint8_t* pixels() const { return buffer(); }

    int getPixel(int32_t x, int32_t y, int32_t& red, int32_t& green, int32_t& blue) const;
    int setPixel(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue);
    int addPixel(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue);
    int paletteIndex(int32_t x, int32_t y, int32_t& index) const;
    int pixelRgb(int32_t x, int32_t y, int32_t& red, int32_t& green, int32_t& blue) const;
    int setPaletteEntry(int32_t index, int32_t red, int32_t green, int32_t blue);
    int paletteEntry(int32_t index, int32_t& red, int32_t& green, int32_t& blue) const;

    // Drawing operations; all clip to the image and do nothing unless the
    // image is 24-bit with a store.
    void fillSpan(int32_t x0, int32_t x1, int32_t y, int32_t red, int32_t green, int32_t blue);
    void addSpan(int32_t x0, int32_t x1, int32_t y, int32_t red, int32_t green, int32_t blue);
    void drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t red, int32_t green,
                  int32_t blue);
    void fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t red, int32_t green,
                  int32_t blue);
    void addDisc(int32_t cx, int32_t cy, int32_t radius, int32_t red, int32_t green, int32_t blue);

    // Each entry blue, green, red, 0.
    uint8_t palette[256][4];
    // One scratch flag per picture row, used by addDisc.
    int32_t* rowDone;

private:
    // The store is sized by create; reallocating it underneath the image
    // would leave the image's sizes describing a different store.
    using BitPlane::allocate;

    bool inside(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x <= imageWidth - 1 && y <= imageHeight - 1;
    }
    // Clips a span to the image; false when nothing of it is visible.
    bool clipSpan(int32_t x0, int32_t x1, int32_t y, int32_t& lo, int32_t& hi) const;
    void addDiscRow(int32_t cx, int64_t row, int64_t halfWidth, int32_t red, int32_t green,
                    int32_t blue);

    int32_t imageBits;
    int32_t imageRowBytes;
    int32_t imageWidth;
    int32_t imageHeight;
};

// A stored channel plus an additive amount: 255 when the sum reaches 255,
// otherwise the sum's low 8 bits.
inline uint8_t saturatedAdd(uint8_t stored, int32_t amount) {
    int64_t sum = int64_t(stored) + amount;
    return sum >= 255 ? uint8_t(255) : uint8_t(sum);
}

// Row size in bytes for a width and depth (depth 3 is three 1-bit rows); -1
// when the width or depth gives no usable row.
int64_t dibRowBytes(int64_t width, int32_t bitsPerPixel);

// Half-width of the row `offset` rows above or below the centre of a disc
// drawn by addDisc with this radius (0 <= offset <= radius).
int64_t discHalfWidth(int64_t radius, int64_t offset);

// A line from (x0, y0) to (x1, y1) handed out point by point; the minor
// coordinate steps as late as possible.
class LineStepper {
public:
    void start(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    int next(int32_t& x, int32_t& y);
    // The k-th point of the line (0 <= k < pointCount), without stepping.
    void pointAt(int64_t k, int32_t& x, int32_t& y) const;

    // A stepper that was never started hands out no point.
    int32_t yMajor = 0;
    int64_t emitted = 0;
    int64_t pointCount = 0;
    int32_t x = 0, y = 0;
    int32_t stepX = 0, stepY = 0;
    int64_t spanX = 0, spanY = 0;
    int64_t error = 0;

private:
    int32_t startX = 0, startY = 0;
};

// 1 when the images match (same width and depth) and rows were copied or none
// needed copying; 0 for a null pointer or a mismatch.
int copyRows(DibImage* destination, const DibImage* source, int32_t y0, int32_t y1);
void replaceColor(DibImage* image, int32_t newRed, int32_t newGreen, int32_t newBlue,
                  int32_t oldRed, int32_t oldGreen, int32_t oldBlue);
