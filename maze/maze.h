// The maze engine: shared state, layout, wall walks, build, solver, walker,
// tick and presentation. It draws into images and presents through one
// function supplied by its user; it includes nothing of the platform.
#pragma once
#include <cstdint>

#include "canvas/bitplane.h"
#include "canvas/dibimage.h"

struct MazeState {
    int16_t screenWidth;   // window size, set by the host before the window exists
    int16_t screenHeight;
    int32_t corridorWidth;  // odd, 5..35 (preview 5..9)
    int32_t cellPitch;      // corridorWidth + 1
    int32_t areaWidth;      // 7/10 of the window
    int32_t areaHeight;
    int32_t scanX;  // raster-scan cursor; start post of the walk under way
    int32_t scanY;
    int32_t marginX;  // left border line
    int32_t marginY;  // top border line
    int32_t headX;    // head of the walk under way
    int32_t headY;
    int32_t mazeWidth;  // both border lines included
    int32_t mazeHeight;
    int32_t walkerX;
    int32_t walkerY;
    int32_t walkerStepsLeft;
    int32_t walkerDirection;  // 1 right, 2 down, 3 left, 4 up
    int32_t columns;
    int32_t rows;
    int32_t mazePhase;  // 1 walking, anything else building
};

extern MazeState mazeState;
extern DibImage frameImage;
extern DibImage trailImage;
extern BitPlane pathMask;
// 1 preview, 2 full screen (0 configure, 3 change password); written by the
// host's command-line parser, read by the layout.
extern int16_t saverMode;

// Random numbers: a 15-bit linear congruential generator.
double unitRandom();
int32_t pickRandom(int32_t choices);  // integer part of unitRandom() * choices
void seedRandom();                    // state = time(NULL)
void setRandomState(uint32_t state);
uint32_t randomState();

// Lays out the geometry for the window size and saverMode (one or two draws).
void layoutMaze();
// True when the layout has a lattice of at least one cell that lies inside
// the image, and the image has a 24-bit store: only then is a wall walked.
bool mazeCanGrow(const DibImage& image);

void startMaze(DibImage* image);
void buildStep();
void fillDeadEnds(DibImage* image, BitPlane* plane);
void stepWalker();

// A device context, passed through to the presenter untouched.
typedef void* MazeDevice;
void mazeTick(MazeDevice device);
void presentFrame(MazeDevice device, int32_t width, int32_t height);
