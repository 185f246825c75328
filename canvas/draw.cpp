// Drawing operations on 24-bit images: spans, lines, rectangles, additive
// discs, row copies and colour replacement. None of them allocates.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "canvas/dibimage.h"

namespace {

int32_t signOf(int64_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Smallest s with s * s >= v, for 0 <= v < 2^63.
int64_t ceilSqrt(int64_t v) {
    if (v <= 0) return 0;
    int64_t s = int64_t(std::sqrt(double(v)));
    while (s > 0 && (s - 1) * (s - 1) >= v) --s;
    while (s * s < v) ++s;
    return s;
}

// Radii up to this size are drawn by the row-flag midpoint walk; larger ones
// row by row from the closed form of the same walk, so that the time spent
// is bounded by the image height rather than by the radius.
const int32_t literalDiscRadius = 1024;

}  // namespace

// ---------------------------------------------------------------------------
// LineStepper

void LineStepper::start(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    x = x0;
    y = y0;
    startX = x0;
    startY = y0;
    int64_t dx = int64_t(x1) - x0;
    int64_t dy = int64_t(y1) - y0;
    spanX = dx < 0 ? -dx : dx;
    spanY = dy < 0 ? -dy : dy;
    stepX = signOf(dx);
    stepY = signOf(dy);
    if (spanX > spanY) {
        yMajor = 0;
        pointCount = spanX + 1;
    } else {
        yMajor = 1;
        pointCount = spanY + 1;
    }
    error = 0;
    emitted = 0;
}

int LineStepper::next(int32_t& outX, int32_t& outY) {
    if (emitted > pointCount) return 0;  // stays exhausted, never wraps
    ++emitted;
    if (emitted > pointCount) return 0;
    outX = x;
    outY = y;
    // Nothing lies beyond the last point: stepping there could leave the
    // 32-bit range when the line ends at its edge.
    if (emitted == pointCount) return 1;
    if (yMajor == 0) {
        x += stepX;
        error += spanY;
        if (error >= spanX) {
            error -= spanX;
            y += stepY;
        }
    } else {
        y += stepY;
        error += spanX;
        if (error >= spanY) {
            error -= spanY;
            x += stepX;
        }
    }
    return 1;
}

void LineStepper::pointAt(int64_t k, int32_t& outX, int32_t& outY) const {
    // After k advances the error is k * minor mod major and the minor
    // coordinate has stepped floor(k * minor / major) times. Spans are below
    // 2^32, so the product fits in 64 unsigned bits.
    int64_t major = yMajor ? spanY : spanX;
    int64_t minor = yMajor ? spanX : spanY;
    int64_t minorSteps = major == 0 ? 0 : int64_t((uint64_t(k) * uint64_t(minor)) / uint64_t(major));
    if (yMajor) {
        outY = int32_t(startY + stepY * k);
        outX = int32_t(startX + stepX * minorSteps);
    } else {
        outX = int32_t(startX + stepX * k);
        outY = int32_t(startY + stepY * minorSteps);
    }
}

// ---------------------------------------------------------------------------
// Spans, lines and rectangles

bool DibImage::clipSpan(int32_t x0, int32_t x1, int32_t y, int32_t& lo, int32_t& hi) const {
    if (imageBits != 24 || !storage) return false;
    if (y < 0 || y >= imageHeight) return false;
    lo = std::min(x0, x1);
    if (lo >= imageWidth) return false;
    if (lo < 0) lo = 0;
    hi = std::max(x0, x1);
    if (hi < 0) return false;
    if (hi >= imageWidth) hi = imageWidth - 1;
    return true;
}

void DibImage::fillSpan(int32_t x0, int32_t x1, int32_t y, int32_t red, int32_t green,
                        int32_t blue) {
    int32_t lo, hi;
    if (!clipSpan(x0, x1, y, lo, hi)) return;
    uint8_t* p = rowPointer(y) + 3 * size_t(lo);
    for (int32_t x = lo; x <= hi; ++x, p += 3) {
        p[0] = uint8_t(blue);
        p[1] = uint8_t(green);
        p[2] = uint8_t(red);
    }
}

void DibImage::addSpan(int32_t x0, int32_t x1, int32_t y, int32_t red, int32_t green,
                       int32_t blue) {
    int32_t lo, hi;
    if (!clipSpan(x0, x1, y, lo, hi)) return;
    uint8_t* p = rowPointer(y) + 3 * size_t(lo);
    for (int32_t x = lo; x <= hi; ++x, p += 3) {
        p[0] = saturatedAdd(p[0], blue);
        p[1] = saturatedAdd(p[1], green);
        p[2] = saturatedAdd(p[2], red);
    }
}

void DibImage::drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t red,
                        int32_t green, int32_t blue) {
    if (y0 == y1) {
        fillSpan(x0, x1, y0, red, green, blue);
        return;
    }
    if (std::max(x0, x1) < 0 || std::max(y0, y1) < 0 || std::min(x0, x1) >= imageWidth ||
        std::min(y0, y1) >= imageHeight)
        return;
    if (imageBits != 24 || !storage) return;
    if (x0 == x1) {
        // A vertical line: every point of it lies in one column.
        if (x0 < 0 || x0 >= imageWidth) return;
        const int32_t top = std::max(std::min(y0, y1), 0);
        const int32_t bottom = std::min(std::max(y0, y1), imageHeight - 1);
        for (int32_t y = top; y <= bottom; ++y) {
            uint8_t* p = rowPointer(y) + 3 * size_t(x0);
            p[0] = uint8_t(blue);
            p[1] = uint8_t(green);
            p[2] = uint8_t(red);
        }
        return;
    }
    LineStepper line;
    line.start(x0, y0, x1, y1);
    // Visit only the points whose major coordinate lies in the image: the
    // same pixels the stepper would hand out there, in time bounded by the
    // image size however far the ends lie outside.
    int64_t origin = line.yMajor ? y0 : x0;
    int32_t step = line.yMajor ? line.stepY : line.stepX;
    int64_t limit = int64_t(line.yMajor ? imageHeight : imageWidth) - 1;
    int64_t first, last;
    if (step > 0) {
        first = std::max<int64_t>(0, -origin);
        last = std::min<int64_t>(line.pointCount - 1, limit - origin);
    } else {
        first = std::max<int64_t>(0, origin - limit);
        last = std::min<int64_t>(line.pointCount - 1, origin);
    }
    for (int64_t k = first; k <= last; ++k) {
        int32_t px, py;
        line.pointAt(k, px, py);
        setPixel(px, py, red, green, blue);
    }
}

void DibImage::fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t red,
                        int32_t green, int32_t blue) {
    int32_t lo = std::min(y0, y1), hi = std::max(y0, y1);
    if (lo >= imageHeight || hi < 0) return;
    if (lo < 0) lo = 0;
    if (hi > imageHeight - 1) hi = imageHeight - 1;
    for (int32_t row = lo; row <= hi; ++row) fillSpan(x0, x1, row, red, green, blue);
}

// ---------------------------------------------------------------------------
// Additive disc

int64_t discHalfWidth(int64_t radius, int64_t offset) {
    // The midpoint walk below reaches the row at this offset first with the
    // half-width ceil(sqrt(radius^2 - offset^2)).
    return ceilSqrt(radius * radius - offset * offset);
}

void DibImage::addDiscRow(int32_t cx, int64_t row, int64_t halfWidth, int32_t red,
                          int32_t green, int32_t blue) {
    if (row < 0 || row >= imageHeight) return;
    int64_t lo = std::max<int64_t>(int64_t(cx) - halfWidth, INT32_MIN);
    int64_t hi = std::min<int64_t>(int64_t(cx) + halfWidth, INT32_MAX);
    addSpan(int32_t(lo), int32_t(hi), int32_t(row), red, green, blue);
}

void DibImage::addDisc(int32_t cx, int32_t cy, int32_t radius, int32_t red, int32_t green,
                       int32_t blue) {
    if (radius <= 0) {
        addPixel(cx, cy, red, green, blue);
        return;
    }
    const int64_t x = cx, y = cy, r = radius;
    if (x - r >= imageWidth || x + r < 0 || y + r < 0 || y - r >= imageHeight) return;
    if (imageBits != 24 || !storage) return;
    const int64_t top = std::max<int64_t>(y - r, 0);
    const int64_t bottom = std::min<int64_t>(y + r, imageHeight - 1);

    if (radius > literalDiscRadius) {
        for (int64_t row = top; row <= bottom; ++row) {
            int64_t offset = row < y ? y - row : row - y;
            addDiscRow(cx, row, discHalfWidth(r, offset), red, green, blue);
        }
        return;
    }

    for (int64_t row = top; row <= bottom; ++row) rowDone[row] = 0;
    int64_t m = 0, n = r, d = 2 * r - 1;
    for (;;) {
        const int64_t rowsOut[4] = {y + n, y - n, y + m, y - m};
        const int64_t halfWidths[4] = {m, m, n, n};
        for (int i = 0; i < 4; ++i) {
            int64_t row = rowsOut[i];
            if (row < 0 || row >= imageHeight || rowDone[row]) continue;
            addDiscRow(cx, row, halfWidths[i], red, green, blue);
            rowDone[row] = 1;
        }
        d -= 2 * m + 1;
        if (d <= 0) {
            --n;
            d += 2 * n - 1;
            if (m >= n) break;
        }
        ++m;
    }
}

// ---------------------------------------------------------------------------
// Row copies and colour replacement

int copyRows(DibImage* destination, const DibImage* source, int32_t y0, int32_t y1) {
    if (!destination || !source) return 0;
    if (destination->width() != source->width() ||
        destination->bitsPerPixel() != source->bitsPerPixel())
        return 0;
    int32_t lo = std::min(y0, y1), hi = std::max(y0, y1);
    if (hi < 0) return 1;
    int32_t tallest = std::max(destination->height(), source->height());
    if (lo >= tallest) return 1;
    if (lo < 0) lo = 0;
    if (hi > tallest - 1) hi = tallest - 1;
    const size_t bytes = size_t(destination->rowBytes());
    for (int32_t row = lo; row <= hi; ++row) {
        uint8_t* to = destination->rowPointer(row);
        const uint8_t* from = source->rowPointer(row);
        if (to && from && to != from) std::memcpy(to, from, bytes);
    }
    return 1;
}

void replaceColor(DibImage* image, int32_t newRed, int32_t newGreen, int32_t newBlue,
                  int32_t oldRed, int32_t oldGreen, int32_t oldBlue) {
    if (!image || image->bitsPerPixel() != 24) return;
    const uint8_t ob = uint8_t(oldBlue), og = uint8_t(oldGreen), orr = uint8_t(oldRed);
    const uint8_t nb = uint8_t(newBlue), ng = uint8_t(newGreen), nr = uint8_t(newRed);
    const int32_t width = image->width();
    for (int32_t row = 0; row < image->height(); ++row) {
        uint8_t* p = image->rowPointer(row);
        if (!p) return;
        for (int32_t x = 0; x < width; ++x, p += 3) {
            if (p[0] == ob && p[1] == og && p[2] == orr) {
                p[0] = nb;
                p[1] = ng;
                p[2] = nr;
            }
        }
    }
}
