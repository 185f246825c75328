// Wall walks, shared by the seeding in startMaze and the build step.
#pragma once
#include <cstdint>

#include "canvas/dibimage.h"

// Direction rules: each returns a code 0 right, 1 left, 2 down, 3 up.
int32_t uniformDirection();  // one draw
int32_t biasedDirection();   // two draws; never left on a biased draw

// Grows one wall from the start post (scanX, scanY), head at (headX, headY),
// until it joins an existing wall; returns when the walk is committed white.
void wallWalk(DibImage* image, int32_t (*chooseDirection)());

// Red channel of a pixel, 0 outside the image.
int32_t pixelRed(const DibImage* image, int32_t x, int32_t y);
