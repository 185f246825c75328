// Bookkeeping the engine keeps beside its images: the 15-bit generator, a
// compact record of the lattice of posts of the maze under construction, and
// the scratch of its solver.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class DibImage;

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

}  // namespace lattice

struct PostRecord {
    // Posts of the current maze, row by row: (columns + 1) x (rows + 1).
    std::vector<uint8_t> posts;
    int32_t across = 0;  // columns + 1
    // Whether `posts` describes the maze in frameImage.
    bool valid = false;
    // While a maze is built, the trail image is kept equal to the frame
    // (walls are drawn into both), so that completing the maze needs no copy
    // of the whole picture. Null when the trail image cannot mirror the frame.
    DibImage* mirror = nullptr;
    // Steps of the walk under way, each (post index << 2) | direction code.
    std::vector<int32_t> steps;
};

// Scratch of the solver, kept from maze to maze: the segments' wall flags,
// each cell's count of closed sides, and the dead ends still to close.
struct SolverScratch {
    std::vector<uint8_t> walls, closed;
    std::vector<uint32_t> deadEnds;
};

struct MazeEngine;

// The engine's own methods, gathered in recordMethods (maze/tick.cpp).
void growUniformWall(MazeEngine& engine);
void growBiasedWall(MazeEngine& engine);
void solveFromRecord(MazeEngine& engine);
void restoreGlowSquare(MazeEngine& engine);
