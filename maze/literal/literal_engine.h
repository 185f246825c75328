// The engine's methods as first written: every walk drawn red into the frame
// and erased or committed by recolouring the whole image, the solver in
// whole passes over all cells of a mask marked from the frame's pixels, the
// whole frame copied from the trail on every walker tick. Layout, scans,
// completion, walker and tick are the engine's own. Kept as the baseline that
// benchmarks measure against and that tests compare the engine's frames and
// masks with.
#pragma once
#include "maze/maze.h"

namespace literal {

extern const MazeMethods methods;

// Dead-end filling by whole passes: allocates the plane at the image's size,
// sets the bit of every pixel whose red channel is not zero, then closes
// every cell of the engine's layout with exactly three closed sides, pass
// after pass, until a pass closes nothing.
void fillDeadEndsInPasses(const MazeEngine& engine, const DibImage* image, BitPlane* plane);

}  // namespace literal
