// One tick of the build: one more wall, or the completion of the maze.
#include "maze/maze.h"

void MazeEngine::completeMaze() {
    MazeState& s = mazeState;
    mazePhase = MazePhase::walking;
    const int32_t left = s.marginX, top = s.marginY;
    const int32_t right = s.marginX + s.mazeWidth - 1, bottom = s.marginY + s.mazeHeight - 1;
    // Entrance: the left border beside cell (0, 0), open in the frame only
    // while the maze is solved.
    frameImage.drawLine(left, top + 1, left, top + s.corridorWidth, 0, 0, 0);
    damageFrame(left, top + 1, left, top + s.corridorWidth);
    // Exit: the right border beside the last cell, down to the corner pixel.
    drawWall(right, bottom, right, bottom - s.corridorWidth, 0, 0, 0);
    // The record solver reads nothing of the frame, so the entrance may be
    // closed again before it runs.
    if (elsewhere && methods->keepsPostRecord && elsewhere->beginSolving(*this))
        mazePhase = MazePhase::awaitingSolution;
    else
        solveMaze();
    frameImage.drawLine(left, top + 1, left, top + s.corridorWidth, 255, 255, 255);
    s.walkerStepsLeft = 0;
    s.walkerDirection = 1;
    s.walkerX = s.marginX + s.corridorWidth / 2 + 1;
    s.walkerY = s.marginY + s.corridorWidth / 2 + 1;
    // The trail image takes the finished maze; when it mirrored the build it
    // already holds it (the entrance was opened and closed again in the frame
    // only, which leaves it as it was).
    if (!record.mirror) copyRows(&trailImage, &frameImage, 0, frameImage.height());
    record.mirror = nullptr;
    // The frame is the trail: no glow needs undoing before the next step.
    glowDrawn = false;
}

void MazeEngine::solveMaze() { methods->solveMaze(*this); }

void MazeEngine::buildStep() {
    MazeState& s = mazeState;
    if (!mazeCanGrow() || (methods->keepsPostRecord && !record.valid)) return;
    if (s.scanY >= s.marginY + s.mazeHeight - 1) {
        completeMaze();
        return;
    }
    methods->growBuildWall(*this);
    // Move the scan to the next unconnected post in raster order. Past the
    // last one it crosses the white bottom border and stops on the black row
    // below it, which completes the maze on the next tick.
    do {
        s.scanX += s.cellPitch;
        if (s.scanX >= s.marginX + s.mazeWidth - 1) {
            s.scanX = s.marginX + s.cellPitch;
            s.scanY += s.cellPitch;
        }
    } while (redAt(s.scanX, s.scanY) != 0);
    s.headX = s.scanX;
    s.headY = s.scanY;
}
