// Engine-internal bookkeeping beside the images: the random generator's
// state, a compact record of the lattice of posts of the maze under
// construction, and where the walker's glow was last drawn.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "canvas/dibimage.h"

extern uint32_t randomGeneratorState;
// Direction draws made by wall walks so far; benchmarks read it.
extern uint64_t directionDraws;

// Advances the generator and returns its next 15-bit value.
inline uint32_t nextRandomValue(uint32_t& state) {
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFF;
}

namespace lattice {

// One byte per post: its colour in the frame (empty black, wall white, or
// part of the walk under way) and whether a wall runs from it to the post on
// its right or below it.
enum : uint8_t {
    postEmpty = 0,
    postWall = 1,
    postWalk = 2,
    postColourMask = 3,
    wallRight = 4,
    wallDown = 8,
};

// Posts of the current maze, row by row: (columns + 1) x (rows + 1).
extern std::vector<uint8_t> posts;
extern int32_t across;  // columns + 1
// Whether `posts` describes the maze in frameImage.
extern bool valid;
// While a maze in frameImage is built, the trail image is kept equal to it
// (walls are drawn into both), so that completing the maze needs no copy of
// the whole picture. Null when the trail image cannot mirror the frame.
extern DibImage* mirror;

// Draws a line into the image and, when it is the frame, into its mirror.
void drawBoth(DibImage* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t red,
              int32_t green, int32_t blue);

// Starts the record for a freshly laid out maze with its white border.
void reset();
// Red channel of the frame pixel at (x, y), from the record for posts of the
// current maze and from the image elsewhere.
int32_t red(const DibImage* image, int32_t x, int32_t y);
// Sets the bits of every white pixel of the finished maze, the entrance and
// exit left open, in a cleared plane of the frame's size.
void markWalls(BitPlane* plane);
// Dead-end filling of the finished maze on a plane marked by markWalls.
void fillDeadEnds(BitPlane* plane);

}  // namespace lattice

// Grows one wall from (scanX, scanY) with the head at (headX, headY) until it
// joins an existing wall, then draws it white into the image.
void growUniformWall(DibImage* image);
void growBiasedWall(DibImage* image);

// Dead-end filling on a plane whose walls are already marked.
void fillMarkedDeadEnds(BitPlane* plane);

// Called when the frame has just been copied whole into the trail image: no
// glow needs undoing before the walker's next step.
void forgetGlow();
