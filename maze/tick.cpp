// One timer tick: the phase's work, then the frame handed to the presenter.
#include <algorithm>
#include <climits>

#include "maze/maze.h"

const MazeMethods recordMethods = {growUniformWall, growBiasedWall, solveFromRecord,
                                   restoreGlowSquare, true};

void MazeEngine::damageFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (left > right || top > bottom) return;
    if (frameDamage.empty()) {
        frameDamage = {left, top, right, bottom};
        return;
    }
    frameDamage.left = std::min(frameDamage.left, left);
    frameDamage.top = std::min(frameDamage.top, top);
    frameDamage.right = std::max(frameDamage.right, right);
    frameDamage.bottom = std::max(frameDamage.bottom, bottom);
}

void MazeEngine::damageWholeFrame() { frameDamage = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}; }

void MazeEngine::mazeTick(MazeDevice device) {
    if (awaitingMaze) {
        // The maze is seeded elsewhere: a tick takes it once it is ready,
        // and shows it as the restart's own tick would have; before that,
        // nothing new.
        if (!nextMaze.take || !nextMaze.take(nextMaze.context, *this)) return;
        awaitingMaze = false;
        if (awaitingFirstMaze) {
            awaitingFirstMaze = false;
            buildStep();
        }
    } else if (mazeState.mazePhase == 1) {
        stepWalker();
        if (awaitingMaze) return;
    } else {
        buildStep();
    }
    presentFrame(device);
}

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
    framePresenter(device, frame, changed);
}
