#include "maze/literal/literal_engine.h"

namespace literal {
namespace {

struct Rgb {
    int32_t red, green, blue;
};

Rgb readPixel(const DibImage* image, int32_t x, int32_t y) {
    Rgb c{0, 0, 0};
    image->pixelRgb(x, y, c.red, c.green, c.blue);
    return c;
}

bool isRed(const Rgb& c) { return c.red == 255 && c.green == 0 && c.blue == 0; }
bool isWall(const Rgb& c) { return c.red == 255 && c.green == 255 && c.blue == 255; }
bool isEmpty(const Rgb& c) { return c.red == 0 && c.green == 0 && c.blue == 0; }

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
        if (isRed(readPixel(image, s.headX + pitch, s.headY)) &&
            isRed(readPixel(image, s.headX - pitch, s.headY)) &&
            isRed(readPixel(image, s.headX, s.headY - pitch)) &&
            isRed(readPixel(image, s.headX, s.headY + pitch))) {
            replaceColor(image, 0, 0, 0, 255, 0, 0);
            s.headX = s.scanX;
            s.headY = s.scanY;
        }
        for (;;) {
            const int32_t code = chooseDirection();
            const int32_t dx = code == 0 ? pitch : (code == 1 ? -pitch : 0);
            const int32_t dy = code == 2 ? pitch : (code == 3 ? -pitch : 0);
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
        }
    }
}

void completeMaze() {
    MazeState& s = mazeState;
    DibImage* image = &frameImage;
    s.mazePhase = 1;
    const int32_t left = s.marginX, top = s.marginY;
    const int32_t right = s.marginX + s.mazeWidth - 1, bottom = s.marginY + s.mazeHeight - 1;
    image->drawLine(left, top + 1, left, top + s.corridorWidth, 0, 0, 0);
    image->drawLine(right, bottom, right, bottom - s.corridorWidth, 0, 0, 0);
    literal::fillDeadEnds(image, &pathMask);
    image->drawLine(left, top + 1, left, top + s.corridorWidth, 255, 255, 255);
    s.walkerStepsLeft = 0;
    s.walkerDirection = 1;
    s.walkerX = s.marginX + s.corridorWidth / 2 + 1;
    s.walkerY = s.marginY + s.corridorWidth / 2 + 1;
    copyRows(&trailImage, &frameImage, 0, frameImage.height());
}

}  // namespace

void startMaze(DibImage* image) {
    MazeState& s = mazeState;
    s.mazePhase = 0;
    image->fillRect(0, 0, s.screenWidth - 1, s.screenHeight - 1, 0, 0, 0);
    layoutMaze();
    if (!mazeCanGrow(*image)) {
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

void buildStep() {
    MazeState& s = mazeState;
    if (!mazeCanGrow(frameImage)) return;
    if (s.scanY >= s.marginY + s.mazeHeight - 1) {
        completeMaze();
        return;
    }
    wallWalk(&frameImage, biasedDirection);
    do {
        s.scanX += s.cellPitch;
        if (s.scanX >= s.marginX + s.mazeWidth - 1) {
            s.scanX = s.marginX + s.cellPitch;
            s.scanY += s.cellPitch;
        }
    } while (readPixel(&frameImage, s.scanX, s.scanY).red != 0);
    s.headX = s.scanX;
    s.headY = s.scanY;
}

void fillDeadEnds(DibImage* image, BitPlane* plane) {
    if (!plane->allocate(image->width(), image->height())) return;
    for (int32_t y = 0; y < image->height(); ++y)
        for (int32_t x = 0; x < image->width(); ++x) {
            int32_t red = 0, green = 0, blue = 0;
            image->pixelRgb(x, y, red, green, blue);
            if (red != 0) plane->setBit(x, y, 1);
        }
    const MazeState& s = mazeState;
    const int32_t h = s.cellPitch / 2;
    for (;;) {
        bool changed = false;
        if (s.rows <= 0) return;
        for (int32_t j = 0; j < s.rows; ++j)
            for (int32_t i = 0; i < s.columns; ++i) {
                const int32_t cx = s.corridorWidth / 2 + s.marginX + s.cellPitch * i + 1;
                const int32_t cy = s.corridorWidth / 2 + s.marginY + s.cellPitch * j + 1;
                const int32_t probes[4][2] = {{cx - h, cy}, {cx + h, cy}, {cx, cy - h}, {cx, cy + h}};
                int closed = 0;
                for (const auto& p : probes) closed += plane->testBit(p[0], p[1]) == 1 ? 1 : 0;
                if (closed != 3) continue;
                for (const auto& p : probes) plane->setBit(p[0], p[1], 1);
                changed = true;
            }
        if (!changed) return;
    }
}

void stepWalker() {
    MazeState& s = mazeState;
    trailImage.setPixel(s.walkerX, s.walkerY, 0, 255, 255);
    copyRows(&frameImage, &trailImage, 0, frameImage.height());
    frameImage.addDisc(s.walkerX, s.walkerY, 2, 64, 64, 64);
    frameImage.addDisc(s.walkerX, s.walkerY, 4, 64, 64, 64);
    frameImage.addDisc(s.walkerX, s.walkerY, 10, 16, 64, 64);
    const int32_t d = s.corridorWidth / 2 + 1;
    if (s.walkerStepsLeft != 0) {
        --s.walkerStepsLeft;
        switch (s.walkerDirection) {
            case 1: ++s.walkerX; break;
            case 2: ++s.walkerY; break;
            case 3: --s.walkerX; break;
            case 4: --s.walkerY; break;
            default: break;
        }
    } else {
        s.walkerStepsLeft = s.cellPitch;
        int32_t px = s.walkerX, py = s.walkerY - d;
        s.walkerDirection = 4;
        if (pathMask.testBit(s.walkerX + d, s.walkerY) == 0) {
            s.walkerDirection = 1; px = s.walkerX + d; py = s.walkerY;
        } else if (pathMask.testBit(s.walkerX, s.walkerY + d) == 0) {
            s.walkerDirection = 2; px = s.walkerX; py = s.walkerY + d;
        } else if (pathMask.testBit(s.walkerX - d, s.walkerY) == 0) {
            s.walkerDirection = 3; px = s.walkerX - d; py = s.walkerY;
        }
        pathMask.setBit(px, py, 1);
    }
    if (s.walkerX > s.marginX + s.mazeWidth + 1 || s.walkerY > s.marginY + s.mazeHeight + 1) {
        pathMask.release();
        literal::startMaze(&frameImage);
    }
}

void mazeTick(MazeDevice device) {
    const int32_t width = mazeState.screenWidth;
    const int32_t height = mazeState.screenHeight;
    if (mazeState.mazePhase == 1)
        stepWalker();
    else
        buildStep();
    presentFrame(device, width, height);
}

}  // namespace literal
