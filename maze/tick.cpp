// One timer tick: the phase's work, then the frame handed to the presenter.
#include <algorithm>
#include <climits>

#include "maze/maze.h"

const MazeMethods recordMethods = {growUniformWall, growBiasedWall, solveFromRecord,
                                   restoreGlowSquare, true};

void MazeEngine::damageFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    frameDamage = frameDamage.joined({left, top, right, bottom});
}

void MazeEngine::damageWholeFrame() { frameDamage = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}; }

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

namespace {

int64_t areaOf(const FrameArea& a) {
    return a.empty() ? 0 : int64_t(a.right - a.left + 1) * int64_t(a.bottom - a.top + 1);
}

}  // namespace

void MazeEngine::presentFrame(MazeDevice device) {
    const int32_t width = mazeState.screenWidth, height = mazeState.screenHeight;
    // Picture row height - 1 is stored first: the start of the store.
    const uint8_t* bits = frameImage.rowPointer(height - 1);
    // Without a pixel store there is nothing to show; the next tick tries
    // again with everything changed since the last frame that went out.
    if (!bits || !framePresenter) return;
    const MazeFrame frame = {bits, width, height, frameImage.rowBytes()};
    FrameArea changed = {std::max(frameDamage.left, 0), std::max(frameDamage.top, 0),
                         std::min(frameDamage.right, width - 1),
                         std::min(frameDamage.bottom, height - 1)};
    if (changed.empty()) changed = {0, 0, -1, -1};
    frameDamage = {0, 0, -1, -1};
    if (presentPixelLimit <= 0) {
        framePresenter(device, frame, changed);
        return;
    }
    // A large change joins the area still to go out; a small one goes out
    // now, beside the next band of that area. When the large change reaches
    // above the rows still to go out, this band takes those rows as well:
    // the bands then always move down, even if large changes kept coming.
    int64_t rowsBack = 0;
    if (areaOf(changed) > presentPixelLimit) {
        if (!pendingPresentation.empty() && changed.top < pendingPresentation.top) rowsBack = pendingPresentation.top - changed.top;
        pendingPresentation = pendingPresentation.joined(changed);
        changed = {0, 0, -1, -1};
    }
    FrameArea band = {0, 0, -1, -1};
    if (!pendingPresentation.empty()) {
        // A frame that shrank since leaves nothing outside it to show.
        pendingPresentation.right = std::min(pendingPresentation.right, width - 1);
        pendingPresentation.bottom = std::min(pendingPresentation.bottom, height - 1);
        const int64_t bandWidth = std::max<int64_t>(pendingPresentation.right - pendingPresentation.left + 1, 1);
        const int64_t rows = std::max<int64_t>(presentPixelLimit / bandWidth, 1) + rowsBack;
        band = pendingPresentation;
        band.bottom = int32_t(std::min<int64_t>(band.bottom, int64_t(band.top) + rows - 1));
        pendingPresentation.top = band.bottom + 1;
        if (pendingPresentation.empty()) pendingPresentation = {0, 0, -1, -1};
    }
    // One presentation when the two lie close enough that their bounding
    // box adds little; otherwise each goes out on its own.
    const FrameArea both = changed.joined(band);
    if (changed.empty() || band.empty() ||
        areaOf(both) <= areaOf(changed) + areaOf(band) + presentPixelLimit / 4) {
        framePresenter(device, frame, both);
        return;
    }
    framePresenter(device, frame, band);
    framePresenter(device, frame, changed);
}
