// Plain references for the canvas's line and disc drawing, written the
// simple way in 64-bit arithmetic. The unit tests and the canvas fuzz target
// both compare the canvas with these, so both check the same rules.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

namespace reference {

// The line stepper followed literally, point by point: the error starts at
// 0, and the minor coordinate steps once the error reaches the major span.
struct LiteralLine {
    int64_t x = 0, y = 0, stepX = 0, stepY = 0, spanX = 0, spanY = 0, error = 0;
    int64_t count = 0, emitted = 0;
    bool yMajor = false;

    void start(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        x = x0;
        y = y0;
        spanX = x1 > x0 ? x1 - x0 : x0 - x1;
        spanY = y1 > y0 ? y1 - y0 : y0 - y1;
        stepX = x1 > x0 ? 1 : (x1 < x0 ? -1 : 0);
        stepY = y1 > y0 ? 1 : (y1 < y0 ? -1 : 0);
        yMajor = !(spanX > spanY);
        count = (yMajor ? spanY : spanX) + 1;
        error = 0;
        emitted = 0;
    }

    // Hands out the next point; false once all count points are out.
    bool next(int64_t& outX, int64_t& outY) {
        if (emitted >= count) return false;
        ++emitted;
        outX = x;
        outY = y;
        if (!yMajor) {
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
        return true;
    }
};

template <class Visit>
void forEachLiteralPoint(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Visit visit) {
    LiteralLine line;
    line.start(x0, y0, x1, y1);
    int64_t x, y;
    while (line.next(x, y)) visit(x, y);
}

// The same points by the stepper's closed form, visiting only the major
// coordinates inside [0, width) or [0, height): after k steps the error has
// taken the minor coordinate floor(k * minorSpan / majorSpan) steps further.
// Spans are below 2^32, so the product fits in 64 unsigned bits. This is
// the reference for lines too long to walk point by point.
template <class Visit>
void forEachExactPoint(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t width,
                       int64_t height, Visit visit) {
    const int64_t spanX = x1 > x0 ? x1 - x0 : x0 - x1, spanY = y1 > y0 ? y1 - y0 : y0 - y1;
    const bool yMajor = !(spanX > spanY);
    const int64_t a0 = yMajor ? y0 : x0, a1 = yMajor ? y1 : x1;  // major axis
    const int64_t b0 = yMajor ? x0 : y0, b1 = yMajor ? x1 : y1;  // minor axis
    const uint64_t major = uint64_t(yMajor ? spanY : spanX), minor = uint64_t(yMajor ? spanX : spanY);
    const int64_t limit = yMajor ? height : width;
    for (int64_t a = 0; a < limit; ++a) {
        if (a < std::min(a0, a1) || a > std::max(a0, a1)) continue;
        const uint64_t k = uint64_t(a > a0 ? a - a0 : a0 - a);
        const int64_t moved = major == 0 ? 0 : int64_t(k * minor / major);
        const int64_t b = b1 >= b0 ? b0 + moved : b0 - moved;
        if (yMajor)
            visit(b, a);
        else
            visit(a, b);
    }
}

// Half-width of every row of a disc, indexed radius + (row - cy): the walk
// m = 0, n = radius, d = 2 radius - 1, blending rows cy + n, cy - n (half-
// width m) and cy + m, cy - m (half-width n), each row only the first time
// it is reached. -1 marks a row the walk never reaches.
inline std::vector<int32_t> literalDiscRows(int32_t radius) {
    std::vector<int32_t> half(2 * size_t(radius) + 1, -1);
    int64_t m = 0, n = radius, d = 2 * int64_t(radius) - 1;
    for (;;) {
        const int64_t rows[4] = {n, -n, m, -m};
        const int64_t widths[4] = {m, m, n, n};
        for (int i = 0; i < 4; ++i) {
            int32_t& slot = half[size_t(radius + rows[i])];
            if (slot < 0) slot = int32_t(widths[i]);
        }
        d -= 2 * m + 1;
        if (d <= 0) {
            --n;
            d += 2 * n - 1;
            if (m >= n) break;
        }
        ++m;
    }
    return half;
}

// Smallest s with s * s >= v, by bisection (v < 2^62): the half-width of a
// disc row, ceil(sqrt(r^2 - offset^2)), for radii too large to walk.
inline int64_t ceilSqrt(int64_t v) {
    if (v <= 0) return 0;
    uint64_t lo = 0, hi = uint64_t(1) << 32;
    while (lo < hi) {
        uint64_t mid = lo + (hi - lo) / 2;
        if (mid * mid >= uint64_t(v))
            hi = mid;
        else
            lo = mid + 1;
    }
    return int64_t(lo);
}

}  // namespace reference
