/*
 * Implements the literal maze methods, which work directly on the frame's pixels. A walk draws red
 * steps one cell pitch long from the head. If it gets boxed in, every red pixel is turned black
 * and the walk restarts from the scan post. When it reaches a white wall, every red pixel is
 * turned white. Seed and build walls share wallWalk and differ only in the direction rule they
 * pass in.
 */
#include "maze/literal/literal_engine.h"

namespace literal {
namespace {

struct Rgb {
    int32_t red, green, blue;
};

Rgb readPixel(const DibImage& image, int32_t x, int32_t y) {
    Rgb c{0, 0, 0};
    image.pixelRgb(x, y, c.red, c.green, c.blue);
    return c;
}

bool isRed(const Rgb& c) { return c.red == 255 && c.green == 0 && c.blue == 0; }
bool isWall(const Rgb& c) { return c.red == 255 && c.green == 255 && c.blue == 255; }
bool isEmpty(const Rgb& c) { return c.red == 0 && c.green == 0 && c.blue == 0; }

int32_t uniformDirection(MazeEngine& e) { return e.pickRandom(4); }

// Draws twice, unitRandom before pickRandom. When the first draw is at least 0.9, a left step (1)
// becomes right (0).
int32_t biasedDirection(MazeEngine& e) {
    bool biased = e.unitRandom() >= 0.9;
    int32_t k = e.pickRandom(4);
    if (biased && k == 1) k = 0;
    return k;
}

void wallWalk(MazeEngine& e, int32_t (*chooseDirection)(MazeEngine&)) {
    MazeState& s = e.mazeState;
    DibImage& image = e.frameImage;
    const int32_t pitch = s.cellPitch;
    for (;;) {
        // All four neighbours one pitch away are red, so the walk has walled itself in: it is
        // erased and the head returns to the scan start.
        if (isRed(readPixel(image, s.headX + pitch, s.headY)) &&
            isRed(readPixel(image, s.headX - pitch, s.headY)) &&
            isRed(readPixel(image, s.headX, s.headY - pitch)) &&
            isRed(readPixel(image, s.headX, s.headY + pitch))) {
            replaceColor(&image, 0, 0, 0, 255, 0, 0);
            s.headX = s.scanX;
            s.headY = s.scanY;
        }
        for (;;) {
            const int32_t code = chooseDirection(e);
            ++e.directionDraws;
            // Codes map to steps: 0 right, 1 left, 2 down, 3 up.
            const int32_t dx = code == 0 ? pitch : (code == 1 ? -pitch : 0);
            const int32_t dy = code == 2 ? pitch : (code == 3 ? -pitch : 0);
            const int32_t px = s.headX + dx, py = s.headY + dy;
            Rgb candidate = readPixel(image, px, py);
            if (isEmpty(candidate)) {
                image.drawLine(s.headX, s.headY, px, py, 255, 0, 0);
                s.headX = px;
                s.headY = py;
                break;
            }
            // Any colour other than black or white, such as the walk's own red, makes the loop
            // draw a new direction without moving.
            if (isWall(candidate)) {
                image.drawLine(s.headX, s.headY, px, py, 255, 0, 0);
                replaceColor(&image, 255, 255, 255, 255, 0, 0);
                e.damageWholeFrame();
                return;
            }
        }
    }
}

void growSeedWall(MazeEngine& e) { wallWalk(e, uniformDirection); }
void growBuildWall(MazeEngine& e) { wallWalk(e, biasedDirection); }

void solveMaze(MazeEngine& e) { fillDeadEndsInPasses(e, &e.frameImage, &e.pathMask); }

void restoreTrail(MazeEngine& e) {
    copyRows(&e.frameImage, &e.trailImage, 0, e.frameImage.height());
    e.damageWholeFrame();
}

}  // namespace

// keepsPostRecord is false, so the scans read posts from the frame.
const MazeMethods methods = {growSeedWall, growBuildWall, solveMaze, restoreTrail, false};

void fillDeadEndsInPasses(const MazeEngine& engine, const DibImage* image, BitPlane* plane) {
    if (!plane->allocate(image->width(), image->height())) return;
    for (int32_t y = 0; y < image->height(); ++y)
        for (int32_t x = 0; x < image->width(); ++x) {
            int32_t red = 0, green = 0, blue = 0;
            image->pixelRgb(x, y, red, green, blue);
            // Both white walls and red pixels have a nonzero red channel, so both count as closed.
            if (red != 0) plane->setBit(x, y, 1);
        }
    const MazeState& s = engine.mazeState;
    const int32_t h = s.cellPitch / 2;
    for (;;) {
        bool changed = false;
        if (s.rows <= 0) return;
        for (int32_t j = 0; j < s.rows; ++j)
            for (int32_t i = 0; i < s.columns; ++i) {
                // For corridorWidth 5, the pitch is 6 and h is 3. Cell 0 is centred at marginX +
                // 3, and its side probes lie on the lattice lines at marginX and marginX + 6.
                const int32_t cx = s.corridorWidth / 2 + s.marginX + s.cellPitch * i + 1;
                const int32_t cy = s.corridorWidth / 2 + s.marginY + s.cellPitch * j + 1;
                const int32_t probes[4][2] = {{cx - h, cy}, {cx + h, cy}, {cx, cy - h}, {cx, cy + h}};
                int closed = 0;
                for (const auto& p : probes) closed += plane->testBit(p[0], p[1]) == 1 ? 1 : 0;
                // Closing a dead end's open side can turn a neighbour into a dead end, which this
                // pass or a later one closes.
                if (closed != 3) continue;
                for (const auto& p : probes) plane->setBit(p[0], p[1], 1);
                changed = true;
            }
        if (!changed) return;
    }
}

}  // namespace literal
