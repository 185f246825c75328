// Setting an engine up, its random numbers and the layout of a maze.
#include <ctime>

#include "maze/maze.h"

uint32_t clockSeed() { return uint32_t(std::time(nullptr)); }

bool MazeEngine::setUp(int32_t width, int32_t height, MazeView mazeView, uint32_t seed,
                       bool createImages) {
    releaseImages();
    mazeState = MazeState();
    mazeState.screenWidth = int16_t(width);
    mazeState.screenHeight = int16_t(height);
    view = mazeView;
    randomGeneratorState = seed;
    record = PostRecord();
    glowDrawn = false;
    bool created = false;
    if (createImages) {
        // Both are tried: a frame without a trail still shows the build.
        const bool frame = frameImage.create(width, height, 24) == 1;
        const bool trail = trailImage.create(width, height, 24) == 1;
        created = frame && trail;
    }
    startMaze();
    return created;
}

void MazeEngine::releaseImages() {
    frameImage.release();
    trailImage.release();
    pathMask.release();
    record.mirror = nullptr;
    record.valid = false;
}

double MazeEngine::unitRandom() { return double(nextRandomValue(randomGeneratorState)) / 32768.0; }

int32_t MazeEngine::pickRandom(int32_t choices) { return int32_t(unitRandom() * choices); }

void MazeEngine::layoutMaze() {
    MazeState& s = mazeState;
    int32_t d = 5 - int32_t(unitRandom() * -30.0);
    if (view == MazeView::preview) d = 5 + int32_t(unitRandom() * 5.0);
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

bool MazeEngine::mazeCanGrow() const {
    const MazeState& s = mazeState;
    if (s.columns < 1 || s.rows < 1) return false;
    if (frameImage.bitsPerPixel() != 24 || !frameImage.pixels()) return false;
    // Every post must be readable: a walk that could step outside the image
    // would only ever find black there and never end.
    return s.marginX >= 0 && s.marginY >= 0 && s.marginX + s.mazeWidth <= frameImage.width() &&
           s.marginY + s.mazeHeight <= frameImage.height();
}
