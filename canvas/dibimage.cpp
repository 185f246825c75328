/*
 * Implements DibImage on BitPlane's byte store. create picks the padded DIB row size, allocates
 * the plane eight bits wide per row byte so its stride equals that row size, adds one rowDone flag
 * per row, and keeps the picture sizes apart from the plane's. Pixel accessors map picture rows to
 * stored rows bottom-up through rowPointer, check depth, store and bounds, and return 0 when they
 * do nothing. The palette starts as a default 256-colour table.
 */
#include "canvas/dibimage.h"

#include <utility>

#include <cstdlib>
#include <cstring>

namespace {

struct FixedColour {
    int index;
    uint8_t red, green, blue;
};

// The twenty fixed colours at the two ends of the default palette.
const FixedColour fixedColours[20] = {
    {0, 0, 0, 0},         {1, 128, 0, 0},       {2, 0, 128, 0},     {3, 128, 128, 0},
    {4, 0, 0, 128},       {5, 128, 0, 128},     {6, 0, 128, 128},   {7, 192, 192, 192},
    {8, 192, 220, 192},   {9, 166, 202, 240},   {246, 255, 251, 240}, {247, 160, 160, 164},
    {248, 128, 128, 128}, {249, 255, 0, 0},     {250, 0, 255, 0},   {251, 255, 255, 0},
    {252, 0, 0, 255},     {253, 255, 0, 255},   {254, 0, 255, 255}, {255, 255, 255, 255},
};

bool acceptedDepth(int32_t bits) {
    return bits == 1 || bits == 3 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
           bits == 48;
}

}  // namespace

int64_t dibRowBytes(int64_t width, int32_t bitsPerPixel) {
    if (!acceptedDepth(bitsPerPixel) || width < 1) return -1;
    // Depth 3 is three 1-bit rows, each padded to 4 bytes; width 33 gives 12 * 2 = 24 bytes.
    if (bitsPerPixel == 3) return 12 * ((width + 31) / 32);
    // Bits rounded up to whole 32-bit words; width 10 at 24 bits is 240 bits, 8 words, 32 bytes.
    return 4 * ((width * bitsPerPixel + 31) / 32);
}

DibImage::DibImage()
    : rowDone(nullptr), imageBits(0), imageRowBytes(0), imageWidth(0), imageHeight(0) {
    // Blue takes four levels from i / 64, green eight from the middle three bits, red eight from
    // the low three; i = 75 gives blue 64, green 32, red 96.
    for (int i = 0; i < 256; ++i) {
        palette[i][0] = uint8_t(64 * (i / 64));       // blue
        palette[i][1] = uint8_t(32 * ((i / 8) % 8));  // green
        palette[i][2] = uint8_t(32 * (i % 8));        // red
        palette[i][3] = 0;
    }
    // The fixed colours then overwrite their twenty entries.
    for (const FixedColour& c : fixedColours) {
        palette[c.index][0] = c.blue;
        palette[c.index][1] = c.green;
        palette[c.index][2] = c.red;
    }
}

DibImage::~DibImage() { release(); }

int DibImage::create(int32_t newWidth, int32_t newHeight, int32_t bits) {
    if (!acceptedDepth(bits)) return 0;
    int64_t row = dibRowBytes(newWidth, bits);
    // Releasing before the size checks is why a bad size leaves the image empty, while a bad depth
    // returned above with it unchanged.
    release();
    // A row whose bit width does not fit the plane's 32-bit width cannot be
    // stored: treat it like exhausted memory.
    if (row < 1 || newHeight < 1) return 0;
    // The plane's width is the padded row in bits, so it must fit the plane's 32-bit width.
    if (row * 8 > INT32_MAX) return 0;
    if (!BitPlane::allocate(int32_t(row * 8), newHeight)) {
        release();
        return 0;
    }
    // calloc starts every row flag at 0.
    rowDone = static_cast<int32_t*>(std::calloc(size_t(newHeight), sizeof(int32_t)));
    if (!rowDone) {
        release();
        return 0;
    }
    imageBits = bits;
    imageRowBytes = int32_t(row);
    imageWidth = newWidth;
    imageHeight = newHeight;
    return 1;
}

// Swaps the plane fields directly as well as the image's own, so each image keeps sizes that
// describe the store it now holds.
void DibImage::swap(DibImage& other) {
    std::swap(BitPlane::width, other.BitPlane::width);
    std::swap(BitPlane::height, other.BitPlane::height);
    std::swap(stride, other.stride);
    std::swap(bounds, other.bounds);
    std::swap(storage, other.storage);
    std::swap(palette, other.palette);
    std::swap(rowDone, other.rowDone);
    std::swap(imageBits, other.imageBits);
    std::swap(imageRowBytes, other.imageRowBytes);
    std::swap(imageWidth, other.imageWidth);
    std::swap(imageHeight, other.imageHeight);
}

void DibImage::release() {
    BitPlane::release();
    std::free(rowDone);
    rowDone = nullptr;
    imageBits = 0;
    imageRowBytes = 0;
    imageWidth = 0;
    imageHeight = 0;
}

uint8_t* DibImage::rowPointer(int32_t y) const {
    if (y < 0 || y >= imageHeight || !storage) return nullptr;
    // Picture row 0 is stored last; with height 4, y = 0 starts three rows into the store.
    return storage + size_t(imageHeight - 1 - y) * size_t(imageRowBytes);
}

int DibImage::getPixel(int32_t x, int32_t y, int32_t& red, int32_t& green, int32_t& blue) const {
    if (imageBits != 24 || !storage) return 0;
    // Outputs are zeroed only past the depth check, so a point outside a 24-bit image reads as
    // black with result 0.
    red = green = blue = 0;
    if (!inside(x, y)) return 0;
    const uint8_t* p = rowPointer(y) + 3 * size_t(x);
    blue = p[0];
    green = p[1];
    red = p[2];
    return 1;
}

int DibImage::setPixel(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue) {
    if (imageBits != 24 || !storage || !inside(x, y)) return 0;
    uint8_t* p = rowPointer(y) + 3 * size_t(x);
    p[0] = uint8_t(blue);
    p[1] = uint8_t(green);
    p[2] = uint8_t(red);
    return 1;
}

int DibImage::addPixel(int32_t x, int32_t y, int32_t red, int32_t green, int32_t blue) {
    if (imageBits != 24 || !storage || !inside(x, y)) return 0;
    uint8_t* p = rowPointer(y) + 3 * size_t(x);
    p[0] = saturatedAdd(p[0], blue);
    p[1] = saturatedAdd(p[1], green);
    p[2] = saturatedAdd(p[2], red);
    return 1;
}

int DibImage::paletteIndex(int32_t x, int32_t y, int32_t& index) const {
    if (imageBits != 8 || !storage || !inside(x, y)) return 0;
    // At 8 bits each pixel is one byte holding its palette index.
    index = rowPointer(y)[x];
    return 1;
}

int DibImage::pixelRgb(int32_t x, int32_t y, int32_t& red, int32_t& green, int32_t& blue) const {
    // An 8-bit pixel is looked up in the palette; a 24-bit one is read directly; other depths give
    // 0.
    if (imageBits == 8) {
        int32_t index = 0;
        if (!paletteIndex(x, y, index)) return 0;
        return paletteEntry(index, red, green, blue);
    }
    if (imageBits == 24) return getPixel(x, y, red, green, blue);
    return 0;
}

int DibImage::setPaletteEntry(int32_t index, int32_t red, int32_t green, int32_t blue) {
    if (index < 0 || index > 255) return 0;
    palette[index][0] = uint8_t(blue);
    palette[index][1] = uint8_t(green);
    palette[index][2] = uint8_t(red);
    palette[index][3] = 0;
    return 1;
}

int DibImage::paletteEntry(int32_t index, int32_t& red, int32_t& green, int32_t& blue) const {
    if (index < 0 || index > 255) return 0;
    red = palette[index][2];
    green = palette[index][1];
    blue = palette[index][0];
    return 1;
}
