// Setting an engine up, its random numbers and the layout of a maze.
#include <ctime>

#include "maze/maze.h"

uint32_t clockSeed() { return uint32_t(std::time(nullptr)); }

bool MazeEngine::setUp(int32_t width, int32_t height, MazeView mazeView, uint32_t seed,
                       bool createImages) {
    const bool created = setUpAwaiting(width, height, mazeView, seed, createImages);
    awaitingFirstMaze = false;
    startMaze();
    return created;
}

bool MazeEngine::setUpAwaiting(int32_t width, int32_t height, MazeView mazeView, uint32_t seed,
                               bool createImages) {
    releaseImages();
    mazeState = MazeState();
    mazeState.screenWidth = int16_t(width);
    mazeState.screenHeight = int16_t(height);
    view = mazeView;
    randomGeneratorState = seed;
    record = PostRecord();
    glowDrawn = false;
    frameDamage.clear();
    pendingPresentation = {0, 0, -1, -1};
    bool created = false;
    if (createImages) {
        // Both are tried: a frame without a trail still shows the build.
        const bool frame = frameImage.create(width, height, 24) == 1;
        const bool trail = trailImage.create(width, height, 24) == 1;
        created = frame && trail;
    }
    restartCount = 0;
    mazePhase = MazePhase::awaitingMaze;
    awaitingFirstMaze = true;
    return created;
}

void MazeEngine::prepareNext(MazeEngine& next) const {
    next.mazeState = mazeState;
    next.view = view;
    next.methods = methods;
    next.randomGeneratorState = randomGeneratorState;
    next.seedDrawBudget = seedDrawBudget;
    next.directionDraws = 0;
    next.stopSeeding.store(false);
    next.record.valid = false;
    next.record.mirror = nullptr;
    // Images like this engine's: the ones given back by the last adoption
    // serve again when their size is right.
    auto match = [](DibImage& image, const DibImage& like) {
        if (!like.pixels()) {
            image.release();
            return;
        }
        if (image.width() != like.width() || image.height() != like.height() ||
            image.bitsPerPixel() != like.bitsPerPixel() || !image.pixels())
            image.create(like.width(), like.height(), like.bitsPerPixel());
    };
    match(next.frameImage, frameImage);
    match(next.trailImage, trailImage);
}

void MazeEngine::adoptMaze(MazeEngine& prepared) {
    // What startMaze changes comes from the prepared engine; the walker's
    // glow, the solver's scratch and the presenter stay.
    // The walker went on after the prepared engine took its copy: its
    // fields are this engine's, as a startMaze here would have left them.
    MazeState walked = mazeState;
    std::swap(mazeState, prepared.mazeState);
    mazeState.walkerX = walked.walkerX;
    mazeState.walkerY = walked.walkerY;
    mazeState.walkerStepsLeft = walked.walkerStepsLeft;
    mazeState.walkerDirection = walked.walkerDirection;
    frameImage.swap(prepared.frameImage);
    trailImage.swap(prepared.trailImage);
    std::swap(record, prepared.record);
    if (record.mirror == &prepared.trailImage) record.mirror = &trailImage;
    prepared.record.mirror = nullptr;
    prepared.record.valid = false;
    randomGeneratorState = prepared.randomGeneratorState;
    directionDraws += prepared.directionDraws;
    prepared.directionDraws = 0;
    seedBudgetSpent = prepared.seedBudgetSpent;
    pathMask.release();
    mazePhase = MazePhase::building;
    damageWholeFrame();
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
