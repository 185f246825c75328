// The walker: follows the solution one pixel per tick with a cyan trail and
// a glow, and starts a new maze once it has left through the exit.
//
// The frame is the trail image plus this tick's glow. The engine's own
// methods do not copy the whole trail image every tick: only the square that
// the previous glow covered is copied back (it also holds this tick's trail
// pixel, one pixel from the previous centre); the rest of the frame already
// equals the trail.
#include <algorithm>
#include <cstring>

#include "maze/maze.h"

namespace {

const int32_t glowRadius = 10;  // the largest glow disc

// Copies the square of the given half-size around (x, y) from the trail image
// into the frame, clipped, when the two images are alike as copyRows needs.
void restoreSquare(MazeEngine& e, int32_t x, int32_t y, int32_t half) {
    DibImage& frame = e.frameImage;
    const DibImage& trail = e.trailImage;
    if (frame.width() != trail.width() || frame.bitsPerPixel() != trail.bitsPerPixel() ||
        frame.bitsPerPixel() != 24)
        return;
    const int64_t left = std::max<int64_t>(int64_t(x) - half, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + half, frame.width() - 1);
    if (left > right) return;
    const int64_t top = std::max<int64_t>(int64_t(y) - half, 0);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + half, frame.height() - 1);
    for (int64_t row = top; row <= bottom; ++row) {
        uint8_t* to = frame.rowPointer(int32_t(row));
        const uint8_t* from = trail.rowPointer(int32_t(row));
        if (to && from) std::memcpy(to + 3 * left, from + 3 * left, size_t(3 * (right - left + 1)));
    }
}

}  // namespace

void restoreGlowSquare(MazeEngine& e) {
    const MazeState& s = e.mazeState;
    if (e.glowDrawn) {
        restoreSquare(e, e.glowX, e.glowY, glowRadius);
        e.damageFrame(e.glowX - glowRadius, e.glowY - glowRadius, e.glowX + glowRadius,
                      e.glowY + glowRadius);
    }
    restoreSquare(e, s.walkerX, s.walkerY, 0);
}

void MazeEngine::stepWalker() {
    MazeState& s = mazeState;
    trailImage.setPixel(s.walkerX, s.walkerY, 0, 255, 255);
    methods->restoreTrail(*this);
    damageFrame(s.walkerX - glowRadius, s.walkerY - glowRadius, s.walkerX + glowRadius,
                s.walkerY + glowRadius);
    frameImage.addDisc(s.walkerX, s.walkerY, 2, 64, 64, 64);
    frameImage.addDisc(s.walkerX, s.walkerY, 4, 64, 64, 64);
    frameImage.addDisc(s.walkerX, s.walkerY, glowRadius, 16, 64, 64);
    glowDrawn = true;
    glowX = s.walkerX;
    glowY = s.walkerY;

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
        // Probe right, down, left; up is taken, untested, when all three are
        // closed. The chosen midpoint is closed behind the walker.
        s.walkerStepsLeft = s.cellPitch;
        int32_t probeX = s.walkerX, probeY = s.walkerY - d;
        s.walkerDirection = 4;
        if (pathMask.testBit(s.walkerX + d, s.walkerY) == 0) {
            s.walkerDirection = 1;
            probeX = s.walkerX + d;
            probeY = s.walkerY;
        } else if (pathMask.testBit(s.walkerX, s.walkerY + d) == 0) {
            s.walkerDirection = 2;
            probeX = s.walkerX;
            probeY = s.walkerY + d;
        } else if (pathMask.testBit(s.walkerX - d, s.walkerY) == 0) {
            s.walkerDirection = 3;
            probeX = s.walkerX - d;
            probeY = s.walkerY;
        }
        pathMask.setBit(probeX, probeY, 1);
    }

    if (s.walkerX > s.marginX + s.mazeWidth + 1 || s.walkerY > s.marginY + s.mazeHeight + 1) {
        pathMask.release();
        if (!elsewhere) {
            startMaze();
            restarted();
        } else if (elsewhere->takeMaze(*this)) {
            restarted();
        } else {
            mazePhase = MazePhase::awaitingMaze;
        }
    }
}
