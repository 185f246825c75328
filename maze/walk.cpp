// Starting a maze and growing walls by wall walks.
#include "maze/maze.h"
#include "maze/walk.h"

namespace {

struct Rgb {
    int32_t red, green, blue;
};

// Reads outside the image, or from an image without a 24-bit store, yield
// black.
Rgb readPixel(const DibImage* image, int32_t x, int32_t y) {
    Rgb c{0, 0, 0};
    image->pixelRgb(x, y, c.red, c.green, c.blue);
    return c;
}

bool isRed(const Rgb& c) { return c.red == 255 && c.green == 0 && c.blue == 0; }
bool isWall(const Rgb& c) { return c.red == 255 && c.green == 255 && c.blue == 255; }
bool isEmpty(const Rgb& c) { return c.red == 0 && c.green == 0 && c.blue == 0; }

// Direction codes: 0 right, 1 left, 2 down, 3 up.
void directionOffset(int32_t code, int32_t pitch, int32_t& dx, int32_t& dy) {
    dx = code == 0 ? pitch : (code == 1 ? -pitch : 0);
    dy = code == 2 ? pitch : (code == 3 ? -pitch : 0);
}

}  // namespace

int32_t uniformDirection() { return pickRandom(4); }

int32_t biasedDirection() {
    bool biased = unitRandom() >= 0.9;
    int32_t k = pickRandom(4);
    if (biased && k == 1) k = 0;
    return k;
}

void wallWalk(DibImage* image, int32_t (*chooseDirection)()) {
    MazeState& s = mazeState;
    const int32_t pitch = s.cellPitch;
    for (;;) {
        // Trap test: a head whose four neighbours are all its own walk can go
        // nowhere; erase the walk and start again from the start post.
        if (isRed(readPixel(image, s.headX + pitch, s.headY)) &&
            isRed(readPixel(image, s.headX - pitch, s.headY)) &&
            isRed(readPixel(image, s.headX, s.headY - pitch)) &&
            isRed(readPixel(image, s.headX, s.headY + pitch))) {
            replaceColor(image, 0, 0, 0, 255, 0, 0);
            s.headX = s.scanX;
            s.headY = s.scanY;
        }
        for (;;) {
            int32_t dx, dy;
            directionOffset(chooseDirection(), pitch, dx, dy);
            const int32_t px = s.headX + dx, py = s.headY + dy;
            Rgb candidate = readPixel(image, px, py);
            if (isEmpty(candidate)) {
                image->drawLine(s.headX, s.headY, px, py, 255, 0, 0);
                s.headX = px;
                s.headY = py;
                break;
            }
            if (isWall(candidate)) {
                image->drawLine(s.headX, s.headY, px, py, 255, 0, 0);
                replaceColor(image, 255, 255, 255, 255, 0, 0);
                return;
            }
            // The walk's own red, or any other colour: draw again.
        }
    }
}

void startMaze(DibImage* image) {
    MazeState& s = mazeState;
    s.mazePhase = 0;
    image->fillRect(0, 0, s.screenWidth - 1, s.screenHeight - 1, 0, 0, 0);
    layoutMaze();
    if (!mazeCanGrow(*image)) {
        // No lattice to build on (a window smaller than one cell, or an image
        // without a store): the frame stays black and no wall is ever walked.
        s.scanX = s.headX = s.marginX;
        s.scanY = s.headY = s.marginY + s.mazeHeight - 1;
        return;
    }
    const int32_t left = s.marginX, top = s.marginY;
    const int32_t right = s.marginX + s.mazeWidth - 1, bottom = s.marginY + s.mazeHeight - 1;
    image->drawLine(left, top, right, top, 255, 255, 255);
    image->drawLine(left, bottom, right, bottom, 255, 255, 255);
    image->drawLine(left, top, left, bottom, 255, 255, 255);
    image->drawLine(right, top, right, bottom, 255, 255, 255);

    for (int attempt = 0; attempt < 15; ++attempt) {
        const int32_t x = s.marginX + s.cellPitch * pickRandom(s.columns);
        const int32_t y = s.marginY + s.cellPitch * pickRandom(s.rows);
        s.scanX = s.headX = x;
        s.scanY = s.headY = y;
        if (readPixel(image, x, y).red != 0) continue;
        wallWalk(image, uniformDirection);
    }

    s.scanX = s.marginX + s.cellPitch;
    s.scanY = s.marginY + s.cellPitch;
    for (;;) {
        if (readPixel(image, s.scanX, s.scanY).red == 0) break;
        s.scanX += s.cellPitch;
        if (s.scanX >= s.marginX + s.mazeWidth - 1) {
            s.scanX = s.marginX + s.cellPitch;
            s.scanY += s.cellPitch;
            if (s.scanY >= s.marginY + s.mazeHeight - 1) break;
        }
    }
    s.headX = s.scanX;
    s.headY = s.scanY;
}

int32_t pixelRed(const DibImage* image, int32_t x, int32_t y) {
    return readPixel(image, x, y).red;
}
