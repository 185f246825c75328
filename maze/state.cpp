// The engine's shared state, its random numbers and the layout of a maze.
#include <ctime>

#include "maze/lattice.h"
#include "maze/maze.h"

MazeState mazeState;
DibImage frameImage;
DibImage trailImage;
BitPlane pathMask;
int16_t saverMode;
uint32_t randomGeneratorState;

double unitRandom() { return double(nextRandomValue(randomGeneratorState)) / 32768.0; }

int32_t pickRandom(int32_t choices) { return int32_t(unitRandom() * choices); }

void seedRandom() { randomGeneratorState = uint32_t(std::time(nullptr)); }

void setRandomState(uint32_t state) { randomGeneratorState = state; }

uint32_t randomState() { return randomGeneratorState; }

void layoutMaze() {
    MazeState& s = mazeState;
    int32_t d = 5 - int32_t(unitRandom() * -30.0);
    if (saverMode == 1) d = 5 + int32_t(unitRandom() * 5.0);
    s.corridorWidth = 2 * (d / 2) + 1;
    s.cellPitch = s.corridorWidth + 1;
    const int32_t width = s.screenWidth, height = s.screenHeight;
    s.areaWidth = (7 * width) / 10;
    s.areaHeight = (7 * height) / 10;
    s.columns = s.areaWidth / s.cellPitch;
    s.rows = s.areaHeight / s.cellPitch;
    s.mazeWidth = s.cellPitch * s.columns + 1;
    s.mazeHeight = s.cellPitch * s.rows + 1;
    s.marginX = (width - s.mazeWidth) / 2;
    s.marginY = (height - s.mazeHeight) / 2;
}

bool mazeCanGrow(const DibImage& image) {
    const MazeState& s = mazeState;
    if (s.columns < 1 || s.rows < 1) return false;
    if (image.bitsPerPixel() != 24 || !image.pixels()) return false;
    // Every post must be readable: a walk that could step outside the image
    // would only ever find black there and never end.
    return s.marginX >= 0 && s.marginY >= 0 && s.marginX + s.mazeWidth <= image.width() &&
           s.marginY + s.mazeHeight <= image.height();
}
