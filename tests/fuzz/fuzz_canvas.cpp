// Fuzzes the canvas: random sequences of BitPlane allocate/release and bit
// access, DibImage create/release, every pixel and palette operation, every
// drawing operation, copyRows, replaceColor and the line stepper, with sizes,
// depths, coordinates over the whole 32-bit range and colours chosen by the
// input. Under AddressSanitizer and UndefinedBehaviorSanitizer any write
// outside a store or arithmetic overflow aborts. Besides that, every
// operation is applied to a plain model of the store (bytes in the row
// layout, written the simple way, pixel by pixel), and after each operation
// the real store, the sizes, the palette and the results must equal the
// model's: padding bytes stay zero, nothing outside the clipped shape
// changes, sizes never change under drawing.
//
// Stores up to storeLimit bytes are really created; sizes the canvas must
// refuse outright (a row wider than 2^31 bits, a store above 2^32 bytes,
// non-positive sizes, unsupported depths) are passed through and must fail;
// sizes in between are skipped, to keep memory and time per input bounded.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "canvas/dibimage.h"
#include "tests/canvas/reference_models.h"

namespace {

// Stores of up to 2^21 bytes are really created by createImage and allocatePlane. Larger stores
// that the canvas need not refuse are skipped, so no single input can ask for gigabytes.
const int64_t storeLimit = int64_t(1) << 21;
const int64_t refusedStore = int64_t(1) << 32;  // above this a store is refused
const int imageCount = 3;
const int maxOperations = 48;

// Aborting makes libFuzzer record the current input as a crash. The step number says which
// operation of the input diverged.
[[noreturn]] void fail(const char* what, int step) {
    fprintf(stderr, "canvas: %s (operation %d)\n", what, step);
    abort();
}

// ---------------------------------------------------------------------------
// The model of an image.

struct ImageModel {
    // Zero sizes and depth together with an empty store describe a slot with no image. This is the
    // state after construction, release, or a refused create with an accepted depth.
    int32_t bits = 0, width = 0, height = 0;
    int64_t rowBytes = 0;
    std::vector<uint8_t> store;  // empty: no store
    // Each entry is kept as blue, green, red, then a byte that setPaletteEntry always sets to
    // zero. The starting contents are copied from a fresh DibImage in World's constructor.
    uint8_t palette[256][4];
};

// Rows are padded to whole 32-bit words, except depth 3, which takes 12 bytes for each started
// group of 32 pixels. For example, width 5 at 24 bits gives 4 * ((120 + 31) / 32) = 16 bytes,
// which is 15 pixel bytes and 1 padding byte. The 64-bit product cannot overflow for any int32
// width, even at 48 bits.
int64_t modelRowBytes(int64_t width, int32_t bits) {
    if (bits == 3) return 12 * ((width + 31) / 32);
    return 4 * ((width * bits + 31) / 32);
}

// Only these depths change the slot when passed to create. Any other depth must leave the image
// and its model exactly as they were.
bool acceptedDepth(int32_t bits) {
    return bits == 1 || bits == 3 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
           bits == 48;
}

bool hasStore(const ImageModel& m) { return !m.store.empty(); }

// The comparison is done in 64 bits, so coordinates anywhere in the int32 range compare correctly.
bool insideModel(const ImageModel& m, int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < m.width && y < m.height;
}

// Rows are stored bottom-up: y = 0 is the last row of the store. Three bytes per pixel holds only
// for 24-bit images. For example, with height 4 and rowBytes 16, pixel (2, 0) starts at 3 * 16 + 6
// = 54.
size_t pixelOffset(const ImageModel& m, int64_t x, int64_t y) {
    return size_t((m.height - 1 - y) * m.rowBytes + 3 * x);
}

// Sums of 255 or more saturate at 255, but sums below zero keep only their low byte. For example,
// 10 + (-20) = -10 becomes 246.
uint8_t addChannel(uint8_t stored, int32_t amount) {
    const int64_t sum = int64_t(stored) + amount;
    return sum >= 255 ? uint8_t(255) : uint8_t(sum & 0xff);
}

// Only a 24-bit image with a store and an in-range pixel changes. Each channel keeps the low byte
// of its int32, so r = 300 stores 44.
void setModelPixel(ImageModel& m, int64_t x, int64_t y, int32_t r, int32_t g, int32_t b) {
    if (m.bits != 24 || !hasStore(m) || !insideModel(m, x, y)) return;
    uint8_t* p = &m.store[pixelOffset(m, x, y)];
    p[0] = uint8_t(b & 0xff);
    p[1] = uint8_t(g & 0xff);
    p[2] = uint8_t(r & 0xff);
}

// This is the additive counterpart of setModelPixel, with the same guards, applied per channel
// through addChannel.
void addModelPixel(ImageModel& m, int64_t x, int64_t y, int32_t r, int32_t g, int32_t b) {
    if (m.bits != 24 || !hasStore(m) || !insideModel(m, x, y)) return;
    uint8_t* p = &m.store[pixelOffset(m, x, y)];
    p[0] = addChannel(p[0], b);
    p[1] = addChannel(p[1], g);
    p[2] = addChannel(p[2], r);
}

// A span in 64-bit ends, pixel by pixel over its visible part.
void modelSpan(ImageModel& m, int64_t x0, int64_t x1, int64_t y, int32_t r, int32_t g, int32_t b,
               bool additive) {
    // The ends may come in either order and are clipped to [0, width - 1]. An empty result (hi <
    // lo) plots nothing. For example, x0 = -5 and x1 = 2 in a 4-wide image paint x = 0..2. The
    // 64-bit ends keep INT32_MIN..INT32_MAX spans from overflowing.
    if (m.bits != 24 || !hasStore(m) || y < 0 || y >= m.height) return;
    const int64_t lo = std::max<int64_t>(std::min(x0, x1), 0);
    const int64_t hi = std::min<int64_t>(std::max(x0, x1), m.width - 1);
    for (int64_t x = lo; x <= hi; ++x) {
        if (additive)
            addModelPixel(m, x, y, r, g, b);
        else
            setModelPixel(m, x, y, r, g, b);
    }
}

// Lines and discs follow the shared references (tests/canvas/
// reference_models.h), written to the model image pixel by pixel.
using reference::LiteralLine;

// Lines longer than this are modelled by the stepper's closed form, over the
// part of the major axis that lies in the image.
const int64_t literalLinePoints = int64_t(1) << 16;

// A horizontal line is modelled as a span with both ends included. Every other line goes through
// the shared line references.
void modelDrawLine(ImageModel& m, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t r,
                   int32_t g, int32_t b) {
    if (y0 == y1) {
        modelSpan(m, x0, x1, y0, r, g, b, false);
        return;
    }
    if (m.bits != 24 || !hasStore(m)) return;
    // Clipping is left to setModelPixel, so points outside the image are dropped one by one.
    auto plot = [&](int64_t x, int64_t y) { setModelPixel(m, x, y, r, g, b); };
    LiteralLine line;
    // Starting the literal line only yields its point count, which decides whether walking every
    // point is affordable.
    line.start(x0, y0, x1, y1);
    if (line.count <= literalLinePoints)
        reference::forEachLiteralPoint(x0, y0, x1, y1, plot);
    else
        reference::forEachExactPoint(x0, y0, x1, y1, m.width, m.height, plot);
}

// Radii up to this size follow the midpoint walk itself (a row keeps the span
// of the first step that reaches it), larger ones ceil(sqrt(r^2 - offset^2)).
const int64_t literalDiscRadius = int64_t(1) << 18;

void modelAddDisc(ImageModel& m, int32_t cx, int32_t cy, int32_t radius, int32_t r, int32_t g,
                  int32_t b) {
    // A non-positive radius adds just the centre pixel, clipped like any other pixel.
    if (radius <= 0) {
        addModelPixel(m, cx, cy, r, g, b);
        return;
    }
    if (m.bits != 24 || !hasStore(m)) return;
    const int64_t rad = radius;
    const bool walked = rad <= literalDiscRadius;
    // The walked rows are indexed by rad + offset below. The table is only built when the radius
    // is small enough to walk.
    const std::vector<int32_t> walk = walked ? reference::literalDiscRows(radius) : std::vector<int32_t>();
    // Rows are clipped to the image in 64 bits, so cy near INT32_MAX plus a large radius cannot
    // overflow.
    const int64_t top = std::max<int64_t>(int64_t(cy) - rad, 0);
    const int64_t bottom = std::min<int64_t>(int64_t(cy) + rad, m.height - 1);
    for (int64_t row = top; row <= bottom; ++row) {
        const int64_t offset = row < cy ? cy - row : row - cy;
        // Because rad is below 2^31, rad * rad fits in int64. A negative half-width from the walk
        // marks a row with no span.
        const int64_t half = walked ? walk[size_t(rad + offset)]
                                    : reference::ceilSqrt(rad * rad - offset * offset);
        if (half < 0) continue;
        // Discs are additive, so overlapping discs saturate through addChannel.
        modelSpan(m, int64_t(cx) - half, int64_t(cx) + half, row, r, g, b, true);
    }
}

// ---------------------------------------------------------------------------
// The model of a bit plane.

struct PlaneModel {
    // Width and height are kept even when the store is empty, because a refused allocate still
    // records the requested size. stride is the number of bytes per row, that is, width rounded up
    // to whole bytes.
    int32_t width = 0, height = 0;
    int64_t stride = 0;
    std::vector<uint8_t> store;  // empty: no store
};

// ---------------------------------------------------------------------------
// Input helpers.

int32_t pickCoordinate(FuzzedDataProvider& in, int64_t extent) {
    // These edge values sit where 32-bit arithmetic on coordinates would overflow or change sign.
    static const int32_t edges[] = {INT32_MIN, INT32_MIN + 1, -65536, -2, -1, 0,
                                    1,         65535,         INT32_MAX - 1, INT32_MAX};
    // Two of five choices stay within six pixels of the image, so most operations touch pixels.
    // The rest reach far outside or across the whole int32 range.
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
    case 1:
        // extent is at least 1 here, and the upper end is capped at INT32_MAX before the cast.
        return int32_t(in.ConsumeIntegralInRange<int64_t>(-6, std::min<int64_t>(extent + 6, INT32_MAX)));
    case 2:
        return in.ConsumeIntegralInRange<int32_t>(-100000, 100000);
    case 3:
        return in.ConsumeIntegral<int32_t>();
    default:
        return edges[in.ConsumeIntegralInRange<size_t>(0, sizeof edges / sizeof edges[0] - 1)];
    }
}

// Half the colours are plain bytes. The other half are arbitrary int32 values, which test that
// only the low byte is stored.
int32_t pickColour(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(0, 255) : in.ConsumeIntegral<int32_t>();
}

// Case 3 includes non-positive sizes that must be refused. The default case can ask for rows or
// stores large enough to be refused or skipped.
int32_t pickSize(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
    case 1:
        return in.ConsumeIntegralInRange<int32_t>(1, 24);
    case 2:
        return in.ConsumeIntegralInRange<int32_t>(1, 700);
    case 3:
        return in.ConsumeIntegralInRange<int32_t>(-2, 4096);
    default:
        return in.ConsumeIntegral<int32_t>();
    }
}

int32_t pickDepth(FuzzedDataProvider& in) {
    // Repeated entries weight the choice toward 24 and 8 bits, which are the depths the drawing
    // code acts on. The values 0, 2 and 32 are unsupported, and one draw in ten is a random int32.
    static const int32_t depths[] = {24, 24, 24, 8, 8, 1, 3, 4, 16, 48, 0, 2, 32};
    if (in.ConsumeIntegralInRange<int>(0, 9) == 0) return in.ConsumeIntegral<int32_t>();
    return depths[in.ConsumeIntegralInRange<size_t>(0, sizeof depths / sizeof depths[0] - 1)];
}

// ---------------------------------------------------------------------------
// Comparing the real objects with the models.

void checkImage(const DibImage& image, const ImageModel& m, int step) {
    if (image.width() != m.width || image.height() != m.height ||
        image.bitsPerPixel() != m.bits || image.rowBytes() != m.rowBytes)
        fail("image sizes differ from the model", step);
    if ((image.pixels() != nullptr) != hasStore(m)) fail("store presence differs", step);
    // The palette must match the model whether or not there is a store. Because the model changes
    // it only through setPaletteEntry, create and release must leave it as it was.
    if (memcmp(image.palette, m.palette, sizeof m.palette) != 0) fail("palette differs", step);
    if (!hasStore(m)) {
        // An image without a store must give no row pointer and no row flags.
        if (image.rowPointer(0) || image.rowDone) fail("empty image has rows", step);
        return;
    }
    if (!image.rowDone) fail("created image without row flags", step);
    // Row pointers follow the bottom-up layout: y = height - 1 is the start of the store and y = 0
    // is its last row. Rows -1 and height must give null.
    if (image.rowPointer(m.height - 1) != image.pixels() ||
        image.rowPointer(0) != image.pixels() + (m.height - 1) * m.rowBytes ||
        image.rowPointer(-1) || image.rowPointer(m.height))
        fail("row addressing", step);
    if (memcmp(image.pixels(), m.store.data(), m.store.size()) != 0)
        fail("store differs from the model", step);
    // Padding bytes of 24-bit rows are never written by any operation.
    if (m.bits == 24) {
        // For example, width 5 at 24 bits checks byte 15 of each 16-byte row.
        for (int64_t row = 0; row < m.height; ++row)
            for (int64_t i = 3 * int64_t(m.width); i < m.rowBytes; ++i)
                if (image.pixels()[row * m.rowBytes + i] != 0) fail("padding byte written", step);
    }
}

void checkPlane(const BitPlane& plane, const PlaneModel& m, int step) {
    // Without a store only presence is compared, since the sizes may hold a refused request.
    if ((plane.buffer() != nullptr) != !m.store.empty()) fail("plane store presence", step);
    if (m.store.empty()) return;
    // The bounds must cover the whole plane, inclusive on both ends.
    if (plane.width != m.width || plane.height != m.height || int64_t(plane.stride) != m.stride ||
        plane.bounds.left != 0 || plane.bounds.top != 0 || plane.bounds.right != m.width - 1 ||
        plane.bounds.bottom != m.height - 1)
        fail("plane fields differ from the model", step);
    if (memcmp(plane.buffer(), m.store.data(), m.store.size()) != 0)
        fail("plane bits differ from the model", step);
}

// This holds all state of one input. images[i] and models[i] belong together, and the plane has a
// single model.
struct World {
    DibImage images[imageCount];
    ImageModel models[imageCount];
    BitPlane plane;
    PlaneModel planeModel;
    // The models start from whatever palette a newly constructed DibImage holds, so the first
    // palette check passes by construction.
    World() {
        for (int i = 0; i < imageCount; ++i)
            memcpy(models[i].palette, images[i].palette, sizeof models[i].palette);
    }
};

// The slot is consumed here, separately from the one chosen in the main loop. The expected result
// is decided before create is called, so a skipped size never reaches the canvas.
void createImage(World& w, FuzzedDataProvider& in, int step) {
    const int slot = in.ConsumeIntegralInRange<int>(0, imageCount - 1);
    DibImage& image = w.images[slot];
    ImageModel& m = w.models[slot];
    const int32_t width = pickSize(in), height = pickSize(in), bits = pickDepth(in);
    int expected;
    if (!acceptedDepth(bits)) {
        expected = 0;  // image left exactly as it was
    } else if (width < 1 || height < 1) {
        expected = 0;
    } else {
        // For example, width 700 at 24 bits gives 4 * 525 = 2100 bytes per row.
        const int64_t row = modelRowBytes(width, bits);
        // The width test comes first and short-circuits. Once row * 8 <= INT32_MAX, row * height
        // is at most about 2^59 and cannot overflow int64.
        if (row * 8 > INT32_MAX || row * height > refusedStore)
            expected = 0;
        else if (row * height <= storeLimit)
            expected = 1;
        else
            return;  // a store the canvas may well obtain, but too big here
    }
    const int result = image.create(width, height, bits);
    if (result != expected) fail("create result", step);
    // An unsupported depth must leave the image as it was, so the model is not reset.
    if (!acceptedDepth(bits)) return;
    // With an accepted depth the old image is gone even when create refuses, for example on a zero
    // height.
    m.bits = m.width = m.height = 0;
    m.rowBytes = 0;
    m.store.clear();
    if (result == 1) {
        m.bits = bits;
        m.width = width;
        m.height = height;
        m.rowBytes = modelRowBytes(width, bits);
        // The model store is zero-filled, so create must hand out a cleared store, padding
        // included.
        m.store.assign(size_t(m.rowBytes * height), 0);
    }
}

void allocatePlane(World& w, FuzzedDataProvider& in, int step) {
    const int32_t width = pickSize(in), height = pickSize(in);
    PlaneModel& m = w.planeModel;
    int expected;
    if (width < 1 || height < 1) {
        expected = 0;  // the plane keeps what it had
    } else {
        // For example, width 13 needs 2 bytes per row.
        const int64_t stride = (int64_t(width) + 7) / 8;
        const int64_t bytes = stride * height;
        // stride is at most 2^28 and height at most 2^31, so the product fits in int64.
        if (bytes > refusedStore)
            expected = 0;
        else if (bytes <= storeLimit)
            expected = 1;
        else
            return;
    }
    const int result = w.plane.allocate(width, height);
    if (result != expected) fail("allocate result", step);
    // A non-positive size leaves both the plane and its model as they were.
    if (width < 1 || height < 1) return;
    // A refused positive size also drops the old store, but the requested sizes are recorded and
    // checked just below.
    m.store.clear();
    m.width = width;
    m.height = height;
    m.stride = (int64_t(width) + 7) / 8;
    if (result == 1) m.store.assign(size_t(m.stride * height), 0);
    if (result == 0 && (w.plane.width != width || w.plane.height != height))
        fail("refused allocate did not record the size", step);
}

void stepperCheck(FuzzedDataProvider& in, int step) {
    // An extent of 64 keeps most lines short, while the other pickCoordinate cases still give
    // lines across the whole int32 range.
    const int32_t x0 = pickCoordinate(in, 64), y0 = pickCoordinate(in, 64);
    const int32_t x1 = pickCoordinate(in, 64), y1 = pickCoordinate(in, 64);
    LineStepper real;
    real.start(x0, y0, x1, y1);
    LiteralLine model;
    model.start(x0, y0, x1, y1);
    // yMajor is an int on the stepper and a bool on the model.
    if (real.pointCount != model.count || real.yMajor != (model.yMajor ? 1 : 0))
        fail("stepper point count", step);
    // At most 4096 points are walked, which bounds the time for lines billions of points long.
    const int64_t checked = std::min<int64_t>(model.count, 4096);
    for (int64_t k = 0; k < checked; ++k) {
        int64_t mx, my;
        model.next(mx, my);
        int32_t rx = 0, ry = 0;
        // Each point from next must also be reproduced by pointAt for the same index, so both ways
        // of stepping agree.
        if (real.next(rx, ry) != 1 || rx != mx || ry != my) fail("stepper point", step);
        int32_t px, py;
        real.pointAt(k, px, py);
        if (px != mx || py != my) fail("stepper pointAt", step);
    }
    // Once a stepper is exhausted, next must keep returning 0 and leave its outputs untouched. The
    // sentinel values show any write.
    if (model.count <= checked) {
        int32_t rx = 12345, ry = 54321;
        for (int i = 0; i < 3; ++i)
            if (real.next(rx, ry) != 0 || rx != 12345 || ry != 54321)
                fail("exhausted stepper handed out a point", step);
    } else {
        int32_t px, py;
        // For lines too long to walk, only the closed form of pointAt is checked at the last
        // index, which must be the given end point.
        real.pointAt(model.count - 1, px, py);
        if (px != x1 || py != y1) fail("line does not end at its end point", step);
    }
}

}  // namespace

// Each input starts from a fresh World, so no state carries from one input to the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    World w;
    for (int step = 0; step < maxOperations && in.remaining_bytes() > 0; ++step) {
        // There are 22 operations. Values from 21 upward all map to the default case, pointInRect.
        const int op = in.ConsumeIntegralInRange<int>(0, 21);
        // The slot is drawn for every operation, even those that ignore images, and it decides
        // which image is checked afterwards.
        const int slot = in.ConsumeIntegralInRange<int>(0, imageCount - 1);
        DibImage& image = w.images[slot];
        ImageModel& m = w.models[slot];
        // Both extents are held at 1 or more, so pickCoordinate's range is never empty on an image
        // without a store.
        const int64_t wide = std::max<int64_t>(m.width, 1), tall = std::max<int64_t>(m.height, 1);
        switch (op) {
        case 0:
        case 1:
            createImage(w, in, step);
            break;
        case 2:
            // Release must empty the image completely, leaving no sizes and no store.
            image.release();
            m.bits = m.width = m.height = 0;
            m.rowBytes = 0;
            m.store.clear();
            break;
        case 3: {  // setPixel
            const int32_t x = pickCoordinate(in, wide), y = pickCoordinate(in, tall);
            const int32_t r = pickColour(in), g = pickColour(in), b = pickColour(in);
            // Outside the image, on other depths or without a store, setPixel must return 0 and
            // change nothing.
            const int expected = m.bits == 24 && hasStore(m) && insideModel(m, x, y);
            if (image.setPixel(x, y, r, g, b) != expected) fail("setPixel result", step);
            setModelPixel(m, x, y, r, g, b);
            break;
        }
        case 4: {  // addPixel
            const int32_t x = pickCoordinate(in, wide), y = pickCoordinate(in, tall);
            const int32_t r = pickColour(in), g = pickColour(in), b = pickColour(in);
            const int expected = m.bits == 24 && hasStore(m) && insideModel(m, x, y);
            if (image.addPixel(x, y, r, g, b) != expected) fail("addPixel result", step);
            addModelPixel(m, x, y, r, g, b);
            break;
        }
        case 5: {  // getPixel and pixelRgb
            const int32_t x = pickCoordinate(in, wide), y = pickCoordinate(in, tall);
            // The sentinels show writes. A 24-bit image with a store zeroes the outputs even for a
            // pixel outside it, while other images must leave them untouched.
            int32_t r = -7, g = -8, b = -9;
            const int got = image.getPixel(x, y, r, g, b);
            int32_t er = -7, eg = -8, eb = -9;
            int expected = 0;
            if (m.bits == 24 && hasStore(m)) {
                er = eg = eb = 0;
                if (insideModel(m, x, y)) {
                    const uint8_t* p = &m.store[pixelOffset(m, x, y)];
                    eb = p[0];
                    eg = p[1];
                    er = p[2];
                    expected = 1;
                }
            }
            if (got != expected || r != er || g != eg || b != eb) fail("getPixel", step);
            int32_t pr = -7, pg = -8, pb = -9;
            const int rgb = image.pixelRgb(x, y, pr, pg, pb);
            // For 24-bit images, er, eg, eb and expected still hold getPixel's values, so pixelRgb
            // must agree with getPixel. On an 8-bit image it reads the palette entry at the stored
            // index.
            if (m.bits == 8 && hasStore(m) && insideModel(m, x, y)) {
                // 8-bit rows hold one byte per pixel, still bottom-up.
                const uint8_t index = m.store[size_t((m.height - 1 - y) * m.rowBytes + x)];
                er = m.palette[index][2];
                eg = m.palette[index][1];
                eb = m.palette[index][0];
                expected = 1;
                int32_t got8 = -1;
                if (image.paletteIndex(x, y, got8) != 1 || got8 != index) fail("paletteIndex", step);
            } else if (m.bits != 24) {
                int32_t got8 = -1;
                if (image.paletteIndex(x, y, got8) != 0 || got8 != -1) fail("paletteIndex refused", step);
            }
            if (rgb != expected || pr != er || pg != eg || pb != eb) fail("pixelRgb", step);
            break;
        }
        case 6: {  // a pixel byte written straight into the store
            // Writing arbitrary bytes straight into the store gives later reads and replaceColor
            // values that drawing may never produce.
            if (!hasStore(m) || (m.bits != 24 && m.bits != 8)) break;
            const int32_t x = in.ConsumeIntegralInRange<int32_t>(0, m.width - 1);
            const int32_t y = in.ConsumeIntegralInRange<int32_t>(0, m.height - 1);
            const int channel = m.bits == 24 ? in.ConsumeIntegralInRange<int>(0, 2) : 0;
            const uint8_t value = in.ConsumeIntegral<uint8_t>();
            // The offset uses the same bottom-up layout, with a byte per pixel at 8 bits and a
            // chosen channel at 24 bits.
            const size_t at = size_t((m.height - 1 - y) * m.rowBytes) +
                              size_t(m.bits == 24 ? 3 * int64_t(x) + channel : x);
            image.pixels()[at] = value;
            m.store[at] = value;
            break;
        }
        case 7: {  // palette entries
            // Half the indices lie within two of the valid range, so 0, 255 and their neighbours
            // are hit often.
            const int32_t index = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-2, 257)
                                                   : in.ConsumeIntegral<int32_t>();
            const int32_t r = pickColour(in), g = pickColour(in), b = pickColour(in);
            const bool valid = index >= 0 && index <= 255;
            if (image.setPaletteEntry(index, r, g, b) != (valid ? 1 : 0)) fail("setPaletteEntry", step);
            if (valid) {
                m.palette[index][0] = uint8_t(b & 0xff);
                m.palette[index][1] = uint8_t(g & 0xff);
                m.palette[index][2] = uint8_t(r & 0xff);
                m.palette[index][3] = 0;
            }
            // The remainder lies in -299..299, so probes fall both inside and outside 0..255.
            const int32_t probe = in.ConsumeIntegral<int32_t>() % 300;
            int32_t pr = -1, pg = -2, pb = -3;
            const int got = image.paletteEntry(probe, pr, pg, pb);
            if (probe >= 0 && probe <= 255) {
                if (got != 1 || pr != m.palette[probe][2] || pg != m.palette[probe][1] ||
                    pb != m.palette[probe][0])
                    fail("paletteEntry", step);
            } else if (got != 0 || pr != -1 || pg != -2 || pb != -3) {
                fail("paletteEntry out of range", step);
            }
            break;
        }
        case 8:
        case 9: {  // fillSpan, addSpan
            const int32_t x0 = pickCoordinate(in, wide), x1 = pickCoordinate(in, wide);
            const int32_t y = pickCoordinate(in, tall);
            const int32_t r = pickColour(in), g = pickColour(in), b = pickColour(in);
            if (op == 8)
                image.fillSpan(x0, x1, y, r, g, b);
            else
                image.addSpan(x0, x1, y, r, g, b);
            // Both span operations clip the same way. Only the way a pixel is combined differs.
            modelSpan(m, x0, x1, y, r, g, b, op == 9);
            break;
        }
        case 10:
        case 11: {  // drawLine
            const int32_t x0 = pickCoordinate(in, wide), y0 = pickCoordinate(in, tall);
            const int32_t x1 = pickCoordinate(in, wide), y1 = pickCoordinate(in, tall);
            const int32_t r = pickColour(in), g = pickColour(in), b = pickColour(in);
            // Drawing ignores images that are not 24-bit or have no store. The model does the same
            // through its guards.
            image.drawLine(x0, y0, x1, y1, r, g, b);
            modelDrawLine(m, x0, y0, x1, y1, r, g, b);
            break;
        }
        case 12: {  // fillRect
            const int32_t x0 = pickCoordinate(in, wide), y0 = pickCoordinate(in, tall);
            const int32_t x1 = pickCoordinate(in, wide), y1 = pickCoordinate(in, tall);
            const int32_t r = pickColour(in), g = pickColour(in), b = pickColour(in);
            image.fillRect(x0, y0, x1, y1, r, g, b);
            // fillRect is modelled as one plain span per clipped row, with both corners inclusive
            // and taken in either order.
            const int64_t lo = std::max<int64_t>(std::min(y0, y1), 0);
            const int64_t hi = std::min<int64_t>(std::max(y0, y1), int64_t(m.height) - 1);
            for (int64_t row = lo; row <= hi; ++row) modelSpan(m, x0, x1, row, r, g, b, false);
            break;
        }
        case 13:
        case 14: {  // addDisc
            const int32_t cx = pickCoordinate(in, wide), cy = pickCoordinate(in, tall);
            int32_t radius;
            // Small, medium and very large radii are mixed, plus any int32, including negative
            // radii.
            switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: radius = in.ConsumeIntegralInRange<int32_t>(-3, 12); break;
            case 1: radius = in.ConsumeIntegralInRange<int32_t>(0, 3000); break;
            case 2: radius = in.ConsumeIntegralInRange<int32_t>(0, 300000); break;
            default: radius = in.ConsumeIntegral<int32_t>(); break;
            }
            const int32_t r = pickColour(in), g = pickColour(in), b = pickColour(in);
            image.addDisc(cx, cy, radius, r, g, b);
            modelAddDisc(m, cx, cy, radius, r, g, b);
            break;
        }
        case 15: {  // copyRows, also between an image and itself or null
            // other may equal slot, so copying an image onto itself is covered.
            const int other = in.ConsumeIntegralInRange<int>(0, imageCount - 1);
            // A value of 1 makes the destination null and 2 makes the source null. Every other
            // value passes both images.
            const int nulls = in.ConsumeIntegralInRange<int>(0, 7);
            const int32_t y0 = pickCoordinate(in, tall), y1 = pickCoordinate(in, tall);
            DibImage* destination = nulls == 1 ? nullptr : &image;
            const DibImage* source = nulls == 2 ? nullptr : &w.images[other];
            ImageModel& from = w.models[other];
            int expected = 1;
            // Width and depth must match, but heights may differ. Two images without stores both
            // have width 0 and depth 0, so copying between them succeeds.
            if (!destination || !source || m.width != from.width || m.bits != from.bits) {
                expected = 0;
            } else if (slot != other) {
                const int64_t lo = std::max<int64_t>(std::min(y0, y1), 0);
                // Rows are clipped to the taller image. Rows missing from either image, or images
                // without a store, are skipped one by one.
                const int64_t hi = std::min<int64_t>(std::max(y0, y1),
                                                     int64_t(std::max(m.height, from.height)) - 1);
                for (int64_t row = lo; row <= hi; ++row) {
                    if (row >= m.height || row >= from.height || !hasStore(m) || !hasStore(from))
                        continue;
                    // Whole rows are copied, padding included. rowBytes is equal on both sides
                    // because width and depth match.
                    memcpy(&m.store[size_t((m.height - 1 - row) * m.rowBytes)],
                           &from.store[size_t((from.height - 1 - row) * from.rowBytes)],
                           size_t(m.rowBytes));
                }
            }
            if (copyRows(destination, source, y0, y1) != expected) fail("copyRows result", step);
            break;
        }
        case 16: {  // replaceColor
            const int32_t nr = pickColour(in), ng = pickColour(in), nb = pickColour(in);
            int32_t orr = pickColour(in), og = pickColour(in), ob = pickColour(in);
            if (in.ConsumeBool() && m.bits == 24 && hasStore(m)) {
                // Take the old colour from a pixel, so that something matches.
                const int32_t x = in.ConsumeIntegralInRange<int32_t>(0, m.width - 1);
                const int32_t y = in.ConsumeIntegralInRange<int32_t>(0, m.height - 1);
                const uint8_t* p = &m.store[pixelOffset(m, x, y)];
                // Adding a multiple of 256 keeps only the low byte equal to the pixel's blue. For
                // example, 7 with -1 gives -249, so replaceColor must compare low bytes.
                ob = p[0] + 256 * in.ConsumeIntegral<int8_t>();
                og = p[1];
                orr = p[2];
            }
            // One call in sixteen passes a null image, which must leave every image unchanged.
            const bool useNull = in.ConsumeIntegralInRange<int>(0, 15) == 0;
            replaceColor(useNull ? nullptr : &image, nr, ng, nb, orr, og, ob);
            // Every pixel whose three low bytes match the old colour takes the new colour's low
            // bytes. Other depths and empty images stay unchanged.
            if (!useNull && m.bits == 24 && hasStore(m)) {
                for (int64_t y = 0; y < m.height; ++y)
                    for (int64_t x = 0; x < m.width; ++x) {
                        uint8_t* p = &m.store[pixelOffset(m, x, y)];
                        if (p[0] == uint8_t(ob & 0xff) && p[1] == uint8_t(og & 0xff) &&
                            p[2] == uint8_t(orr & 0xff)) {
                            p[0] = uint8_t(nb & 0xff);
                            p[1] = uint8_t(ng & 0xff);
                            p[2] = uint8_t(nr & 0xff);
                        }
                    }
            }
            break;
        }
        case 17:
            allocatePlane(w, in, step);
            break;
        case 18:
            // The model keeps its sizes after release. checkPlane ignores them once the store is
            // empty.
            w.plane.release();
            w.planeModel.store.clear();
            break;
        case 19: {  // setBit and testBit
            PlaneModel& pm = w.planeModel;
            const int32_t x = pickCoordinate(in, std::max<int64_t>(pm.width, 1));
            const int32_t y = pickCoordinate(in, std::max<int64_t>(pm.height, 1));
            static const int32_t values[] = {1, 1, 0, 2, -1, INT32_MIN};
            const int32_t value = values[in.ConsumeIntegralInRange<int>(0, 5)];
            const bool inside = !pm.store.empty() && x >= 0 && y >= 0 && x < pm.width && y < pm.height;
            if (in.ConsumeBool()) {
                w.plane.setBit(x, y, value);
                if (inside) {
                    // Bits are packed most significant first. For example, x = 10 is byte 1 with
                    // mask 0x20.
                    uint8_t& byte = pm.store[size_t(y * pm.stride + x / 8)];
                    const uint8_t mask = uint8_t(0x80 >> (x % 8));
                    byte = value == 1 ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
                }
            }
            // testBit must return 1 only for a set bit inside a plane with a store. Outside, or
            // without a store, it must return 0.
            const int expected =
                inside && (pm.store[size_t(y * pm.stride + x / 8)] & (0x80 >> (x % 8))) ? 1 : 0;
            if (w.plane.testBit(x, y) != expected) fail("testBit", step);
            break;
        }
        case 20:
            stepperCheck(in, step);
            break;
        default: {  // pointInRect
            const PlaneRect rect{in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>(),
                                 in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>()};
            const int32_t x = in.ConsumeIntegral<int32_t>(), y = in.ConsumeIntegral<int32_t>();
            // Containment is inclusive on all four sides, so a rectangle whose left exceeds its
            // right contains no point.
            const int expected = rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
            if (pointInRect(x, y, rect) != expected) fail("pointInRect", step);
            break;
        }
        }
        // The chosen slot is checked after every operation. create picks its own slot and copyRows
        // reads another image, so after operations 0, 1 and 15 all three images are checked.
        checkImage(image, m, step);
        if (op == 15 || op == 0 || op == 1)
            for (int i = 0; i < imageCount; ++i) checkImage(w.images[i], w.models[i], step);
        // The plane is checked after every step, so a stray write from any operation into the
        // plane's store shows up here.
        checkPlane(w.plane, w.planeModel, step);
    }
    return 0;
}
