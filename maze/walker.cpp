// The walker: follows the solution one pixel per tick with a cyan trail and
// a glow, and starts a new maze once it has left through the exit.
#include "maze/maze.h"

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
        int32_t probeX, probeY;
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
        } else {
            s.walkerDirection = 4;
            probeX = s.walkerX;
            probeY = s.walkerY - d;
        }
        pathMask.setBit(probeX, probeY, 1);
    }

    if (s.walkerX > s.marginX + s.mazeWidth + 1 || s.walkerY > s.marginY + s.mazeHeight + 1) {
        pathMask.release();
        startMaze(&frameImage);
    }
}
