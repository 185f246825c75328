// One timer tick: the phase's work, then the frame handed to the presenter.
#include <algorithm>
#include <climits>

#include "maze/maze.h"

const MazeMethods recordMethods = {growUniformWall, growBiasedWall, solveFromRecord,
                                   restoreGlowSquare, true};

void MazeEngine::damageFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Kept inside the frame: what lies outside is never shown, and the
    // areas' sizes stay small enough to compare.
    const FrameArea area = {std::max(left, 0), std::max(top, 0),
                            std::min(right, int32_t(mazeState.screenWidth) - 1),
                            std::min(bottom, int32_t(mazeState.screenHeight) - 1)};
    frameDamage.add(area);
}

void MazeEngine::damageWholeFrame() {
    frameDamage.set({0, 0, int32_t(mazeState.screenWidth) - 1, int32_t(mazeState.screenHeight) - 1});
}

void MazeEngine::mazeTick(MazeDevice device) {
    if (advanceTick()) presentFrame(device);
}

bool MazeEngine::advanceTick() {
    switch (mazePhase) {
    case MazePhase::awaitingMaze:
        // The maze is seeded elsewhere: a tick takes it once it is ready,
        // and shows it as the restart's own tick would have; before that,
        // nothing new.
        if (!elsewhere || !elsewhere->takeMaze(*this)) return false;
        if (awaitingFirstMaze) {
            awaitingFirstMaze = false;
            buildStep();
        } else {
            restarted();
        }
        break;
    case MazePhase::awaitingSolution:
        // The walker follows the solution: while it is worked out elsewhere,
        // only what is still to go out of the completion's frame goes out.
        if (!elsewhere->solutionReady(*this)) return !pendingPresentation.empty();
        mazePhase = MazePhase::walking;
        stepWalker();
        if (mazePhase == MazePhase::awaitingMaze) return false;
        break;
    case MazePhase::walking:
        stepWalker();
        if (mazePhase == MazePhase::awaitingMaze) return false;
        break;
    case MazePhase::building:
        buildStep();
        break;
    }
    return true;
}

void MazeEngine::restarted() { ++restartCount; }

void MazeEngine::makeElsewhere(MazeElsewhere* maker) {
    elsewhere = maker;
    if (!maker && mazePhase == MazePhase::awaitingSolution) mazePhase = MazePhase::walking;
}

void MazeEngine::presentFrame(MazeDevice device) {
    const int32_t width = mazeState.screenWidth, height = mazeState.screenHeight;
    // Picture row height - 1 is stored first: the start of the store.
    const uint8_t* bits = frameImage.rowPointer(height - 1);
    // Without a pixel store there is nothing to show; the next tick tries
    // again with everything changed since the last frame that went out.
    if (!bits || !framePresenter) return;
    const MazeFrame frame = {bits, width, height, frameImage.rowBytes()};
    const FrameArea nothing = {0, 0, -1, -1};
    // The areas are taken out first: the list is free for the next ticks.
    FrameArea changed[damageAreaLimit];
    int32_t count = 0;
    for (int32_t i = 0; i < frameDamage.size(); ++i) {
        const FrameArea& d = frameDamage[i];
        const FrameArea inFrame = {std::max(d.left, 0), std::max(d.top, 0),
                                   std::min(d.right, width - 1), std::min(d.bottom, height - 1)};
        if (!inFrame.empty()) changed[count++] = inFrame;
    }
    frameDamage.clear();
    if (presentPixelLimit <= 0) {
        if (count == 0) framePresenter(device, frame, nothing);
        for (int32_t i = 0; i < count; ++i) framePresenter(device, frame, changed[i]);
        return;
    }
    // Large changes join the area still to go out; small ones go out now,
    // beside the next band of that area, as long as together they stay
    // within the limit. When the large change reaches above the rows still
    // to go out, this band takes those rows as well: the bands then always
    // move down, even if large changes kept coming.
    const FrameArea pendingBefore = pendingPresentation;
    int64_t smallPixels = 0;
    int32_t small = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t pixels = changed[i].pixels();
        if (smallPixels + pixels > presentPixelLimit) {
            pendingPresentation = pendingPresentation.joined(changed[i]);
        } else {
            smallPixels += pixels;
            changed[small++] = changed[i];
        }
    }
    int64_t rowsBack = 0;
    if (!pendingBefore.empty() && pendingPresentation.top < pendingBefore.top)
        rowsBack = pendingBefore.top - pendingPresentation.top;
    FrameArea band = nothing;
    if (!pendingPresentation.empty()) {
        // A frame that shrank since leaves nothing outside it to show.
        pendingPresentation.right = std::min(pendingPresentation.right, width - 1);
        pendingPresentation.bottom = std::min(pendingPresentation.bottom, height - 1);
        const int64_t bandWidth = std::max<int64_t>(pendingPresentation.right - pendingPresentation.left + 1, 1);
        const int64_t rows = std::max<int64_t>(presentPixelLimit / bandWidth, 1) + rowsBack;
        band = pendingPresentation;
        band.bottom = int32_t(std::min<int64_t>(band.bottom, int64_t(band.top) + rows - 1));
        pendingPresentation.top = band.bottom + 1;
        if (pendingPresentation.empty()) pendingPresentation = nothing;
    }
    // A small change that lies close enough to the band goes out with it,
    // as long as the joins add no more than a quarter of the limit;
    // otherwise each goes out on its own.
    int64_t slackLeft = presentPixelLimit / 4;
    int32_t apart = 0;
    for (int32_t i = 0; i < small; ++i) {
        const int64_t cost = band.empty() ? INT64_MAX : decltype(frameDamage)::joinCost(band, changed[i]);
        if (cost <= slackLeft) {
            band = band.joined(changed[i]);
            slackLeft -= std::max<int64_t>(cost, 0);
        } else {
            changed[apart++] = changed[i];
        }
    }
    if (band.empty() && apart == 0) framePresenter(device, frame, nothing);
    if (!band.empty()) framePresenter(device, frame, band);
    for (int32_t i = 0; i < apart; ++i) framePresenter(device, frame, changed[i]);
}
