// Dead-end filling: marks the walls of a finished maze in a mask, then closes
// every cell with three closed sides, and every cell that this turns into a
// dead end, until none is left. Closing only ever adds closed sides, so the
// result does not depend on the order in which dead ends are closed; a
// worklist visits each cell a bounded number of times.
#include <vector>

#include "maze/lattice.h"
#include "maze/maze.h"

namespace {

// Sets the bit of every pixel whose red channel is not zero.
void markRedPixels(const DibImage* image, BitPlane* plane) {
    const int32_t width = image->width(), height = image->height();
    if (image->bitsPerPixel() != 24) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                int32_t red = 0, green = 0, blue = 0;
                image->pixelRgb(x, y, red, green, blue);
                if (red != 0) plane->setBit(x, y, 1);
            }
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = image->rowPointer(y);
        uint8_t* bits = plane->buffer() + size_t(y) * plane->stride;
        for (int32_t x = 0; x < width; ++x)
            if (p[3 * x + 2]) bits[x >> 3] |= uint8_t(0x80u >> (x & 7));
    }
}

}  // namespace

void fillMarkedDeadEnds(BitPlane* plane) {
    const MazeState& s = mazeState;
    if (s.rows <= 0 || s.columns <= 0) return;
    const int32_t h = s.cellPitch / 2;
    const int32_t columns = s.columns, rows = s.rows;
    std::vector<uint8_t> closed(size_t(columns) * size_t(rows));
    std::vector<int32_t> deadEnds;
    auto centreX = [&](int32_t i) { return s.corridorWidth / 2 + s.marginX + s.cellPitch * i + 1; };
    auto centreY = [&](int32_t j) { return s.corridorWidth / 2 + s.marginY + s.cellPitch * j + 1; };
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < columns; ++i) {
            const int32_t cx = centreX(i), cy = centreY(j);
            const int count = plane->testBit(cx - h, cy) + plane->testBit(cx + h, cy) +
                              plane->testBit(cx, cy - h) + plane->testBit(cx, cy + h);
            closed[size_t(j) * size_t(columns) + size_t(i)] = uint8_t(count);
            if (count == 3) deadEnds.push_back(j * columns + i);
        }
    while (!deadEnds.empty()) {
        const int32_t cell = deadEnds.back();
        deadEnds.pop_back();
        if (closed[size_t(cell)] != 3) continue;
        const int32_t i = cell % columns, j = cell / columns;
        const int32_t cx = centreX(i), cy = centreY(j);
        // Probe points left, right, top, bottom, and the cell beyond each.
        const int32_t probes[4][2] = {{cx - h, cy}, {cx + h, cy}, {cx, cy - h}, {cx, cy + h}};
        const bool inside[4] = {i > 0, i + 1 < columns, j > 0, j + 1 < rows};
        const int32_t beyond[4] = {cell - 1, cell + 1, cell - columns, cell + columns};
        for (int side = 0; side < 4; ++side) {
            if (plane->testBit(probes[side][0], probes[side][1]) == 1) continue;
            plane->setBit(probes[side][0], probes[side][1], 1);
            if (inside[side] && ++closed[size_t(beyond[side])] == 3) deadEnds.push_back(beyond[side]);
        }
        closed[size_t(cell)] = 4;
    }
}

void fillDeadEnds(DibImage* image, BitPlane* plane) {
    if (!plane->allocate(image->width(), image->height())) return;
    markRedPixels(image, plane);
    fillMarkedDeadEnds(plane);
}

namespace lattice {

void markWalls(BitPlane* plane) {
    const MazeState& s = mazeState;
    const int32_t pitch = s.cellPitch;
    uint8_t* store = plane->buffer();
    const uint32_t stride = plane->stride;
    auto set = [&](int32_t x, int32_t y) { store[size_t(y) * stride + (uint32_t(x) >> 3)] |= uint8_t(0x80u >> (x & 7)); };
    for (int32_t j = 0; j <= s.rows; ++j)
        for (int32_t i = 0; i <= s.columns; ++i) {
            const uint8_t post = posts[size_t(j) * size_t(across) + size_t(i)];
            const int32_t x = s.marginX + i * pitch, y = s.marginY + j * pitch;
            if (post & wallRight)
                for (int32_t k = 0; k <= pitch; ++k) set(x + k, y);
            if (post & wallDown)
                for (int32_t k = 0; k <= pitch; ++k) set(x, y + k);
        }
    // The entrance and the exit are open in the frame while the maze is solved.
    const int32_t left = s.marginX, top = s.marginY;
    const int32_t right = s.marginX + s.mazeWidth - 1, bottom = s.marginY + s.mazeHeight - 1;
    for (int32_t y = top + 1; y <= top + s.corridorWidth; ++y) plane->setBit(left, y, 0);
    for (int32_t y = bottom - s.corridorWidth; y <= bottom; ++y) plane->setBit(right, y, 0);
}

}  // namespace lattice
