/*
 * Hashes and shrinks the engine's images. imageHash feeds the whole pixel store to fnv1a64, and
 * formatHex64 prints a hash as fixed-width hex. shrinkImage sizes an RgbFrame with shrunkSide,
 * then folds each source pixel into its block with a per-channel maximum.
 */
#include "tools/frames.h"

#include <algorithm>

uint64_t fnv1a64(const uint8_t* data, size_t size, uint64_t hash) {
    for (size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= fnvPrime;
    }
    return hash;
}

uint64_t imageHash(const DibImage& image) {
    if (!image.pixels() || image.height() < 1) return fnvOffsetBasis;
    return fnv1a64(image.pixels(), size_t(image.height()) * size_t(image.rowBytes()));
}

void formatHex64(uint64_t value, char text[17]) {
    static const char digits[] = "0123456789abcdef";
    // Fills from the last digit back, taking the low nibble each time, so the text is zero-padded:
    // 255 gives fourteen zeros then ff.
    for (int i = 15; i >= 0; --i) {
        text[i] = digits[value & 15];
        value >>= 4;
    }
    text[16] = 0;
}

int32_t shrunkSide(int32_t side, int32_t scale) {
    if (side < 1 || scale < 1) return 0;
    // Rounds up in 64 bits so side + scale - 1 cannot overflow: side 10 and scale 4 give 13 / 4 =
    // 3.
    return int32_t((int64_t(side) + scale - 1) / scale);
}

int shrinkImage(const DibImage& image, int32_t scale, RgbFrame* frame) {
    frame->width = frame->height = 0;
    frame->pixels.clear();
    if (scale < 1 || image.bitsPerPixel() != 24 || !image.pixels()) return 0;
    const int32_t width = image.width(), height = image.height();
    frame->width = shrunkSide(width, scale);
    frame->height = shrunkSide(height, scale);
    // Zero-filled, so the first max in each block takes the source value itself.
    frame->pixels.assign(size_t(frame->width) * size_t(frame->height) * 3, 0);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source = image.rowPointer(y);
        uint8_t* target = frame->pixels.data() + size_t(y / scale) * size_t(frame->width) * 3;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = source + size_t(x) * 3;  // blue, green, red
            uint8_t* q = target + size_t(x / scale) * 3;  // red, green, blue
            q[0] = std::max(q[0], p[2]);
            q[1] = std::max(q[1], p[1]);
            q[2] = std::max(q[2], p[0]);
        }
    }
    return 1;
}
