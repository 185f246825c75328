// The engine as first written: every walk erased and committed by recolouring
// the whole image, the solver in whole passes over all cells, the whole frame
// copied on every walker tick. Kept as the baseline that benchmarks measure
// against and that tests compare the engine's frames with. It works on the
// same globals and random numbers as the engine.
#pragma once
#include "maze/maze.h"

namespace literal {
void startMaze(DibImage* image);
void buildStep();
void fillDeadEnds(DibImage* image, BitPlane* plane);
void stepWalker();
void mazeTick(MazeDevice device);
}  // namespace literal
