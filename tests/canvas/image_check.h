// Helpers for the canvas tests: direct access to a 24-bit image's bytes by
// the bottom-up row rule, and whole-image comparisons that include padding.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <climits>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "canvas/dibimage.h"

struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb& o) const {
        return red == o.red && green == o.green && blue == o.blue;
    }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// A coordinate as a test name shows it: the ends of the 32-bit range by
// name, so that case names stay short and readable.
inline std::string coordinateText(int64_t value) {
    if (value == INT32_MIN) return "INT_MIN";
    if (value == INT32_MAX) return "INT_MAX";
    return std::to_string(value);
}

// Byte offset of pixel (x, y) of a 24-bit image: picture row y is stored
// at (height - 1 - y) x rowBytes.
inline size_t pixelOffset(const DibImage& image, int32_t x, int32_t y) {
    return size_t(image.height() - 1 - y) * size_t(image.rowBytes()) + 3 * size_t(x);
}

inline Rgb storedPixel(const DibImage& image, int32_t x, int32_t y) {
    const uint8_t* p = image.pixels() + pixelOffset(image, x, y);
    return Rgb{p[2], p[1], p[0]};
}

inline void storePixel(DibImage& image, int32_t x, int32_t y, Rgb c) {
    uint8_t* p = image.pixels() + pixelOffset(image, x, y);
    p[0] = uint8_t(c.blue);
    p[1] = uint8_t(c.green);
    p[2] = uint8_t(c.red);
}

inline std::vector<uint8_t> storeOf(const DibImage& image) {
    const uint8_t* p = image.pixels();
    if (!p) return {};
    return std::vector<uint8_t>(p, p + size_t(image.rowBytes()) * size_t(image.height()));
}

// Sets every padding byte of a 24-bit image to a marker.
inline void markPadding(DibImage& image, uint8_t marker) {
    const size_t used = 3 * size_t(image.width());
    for (int32_t k = 0; k < image.height(); ++k) {
        uint8_t* row = image.pixels() + size_t(k) * size_t(image.rowBytes());
        std::memset(row + used, marker, size_t(image.rowBytes()) - used);
    }
}

// Every pixel equals expected(x, y) and every padding byte equals padding.
inline ::testing::AssertionResult imageMatches(const DibImage& image,
                                               const std::function<Rgb(int32_t, int32_t)>& expected,
                                               uint8_t padding = 0) {
    int mismatches = 0;
    ::testing::Message first;
    for (int32_t y = 0; y < image.height(); ++y) {
        for (int32_t x = 0; x < image.width(); ++x) {
            Rgb want = expected(x, y), got = storedPixel(image, x, y);
            if (want != got && mismatches++ == 0)
                first << "pixel (" << x << ", " << y << ") is " << got << ", expected " << want;
        }
        const uint8_t* row = image.pixels() + pixelOffset(image, 0, y);
        for (int32_t b = 3 * image.width(); b < image.rowBytes(); ++b)
            if (row[b] != padding && mismatches++ == 0)
                first << "padding byte " << b << " of row " << y << " is " << int(row[b]);
    }
    if (mismatches == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mismatches << " mismatches; first: " << first;
}
