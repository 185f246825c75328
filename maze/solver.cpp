// Dead-end filling of a finished maze: its walls are marked in the mask from
// the post record, then every cell with three closed sides is closed, and
// every cell that this turns into a dead end, until none is left. Closing
// only ever adds closed sides, so the result does not depend on the order in
// which dead ends are closed (it is the mask that whole passes over all
// cells give); a worklist visits each cell a bounded number of times.
#include <algorithm>
#include <cstring>
#include <vector>

#include "maze/maze.h"

using namespace lattice;

namespace {

// Bit of pixel x in its byte, or 0 when `on` is false: ORing it in is then a
// no-op, which saves a branch on data that follows no pattern.
inline uint8_t bitIf(int32_t x, bool on) { return uint8_t((0x80u >> (x & 7)) & (0u - unsigned(on))); }

}  // namespace

void MazeEngine::markWalls(BitPlane* plane) const {
    // Row by row: a lattice row holds the horizontal walls and the ends of the
    // vertical ones; the rows between two lattice rows all hold the same
    // pattern, the vertical walls leaving the upper row, built once and copied
    // (those rows are still clear in a freshly allocated plane).
    const MazeState& s = mazeState;
    const int32_t pitch = s.cellPitch;
    uint8_t* store = plane->buffer();
    const size_t stride = plane->stride;
    const size_t storeBytes = stride * size_t(plane->height);
    // A horizontal wall is pitch + 1 <= 37 pixels: with its first pixel's
    // offset in its byte (up to 7) it fits one 64-bit window, written most
    // significant byte first to keep the plane's leftmost-pixel-first order.
    const uint64_t run = ((uint64_t(1) << (pitch + 1)) - 1) << (64 - (pitch + 1));
    const std::vector<uint8_t>& posts = record.posts;
    const int32_t across = record.across;
    std::vector<uint8_t> band(stride);
    for (int32_t j = 0; j <= s.rows; ++j) {
        const uint8_t* post = &posts[size_t(j) * size_t(across)];
        const uint8_t* above = j > 0 ? post - across : post;
        const uint8_t aboveDown = j > 0 ? wallDown : 0;
        const int32_t y = s.marginY + j * pitch;
        uint8_t* row = store + size_t(y) * stride;
        std::fill(band.begin(), band.end(), uint8_t(0));
        for (int32_t i = 0; i <= s.columns; ++i) {
            const int32_t x = s.marginX + i * pitch;
            const bool down = post[i] & wallDown;
            row[x >> 3] |= bitIf(x, down || (above[i] & aboveDown));
            band[size_t(x >> 3)] |= bitIf(x, down);
            if (i == s.columns) break;
            const uint64_t mask = (run >> (x & 7)) & (uint64_t(0) - uint64_t((post[i] & wallRight) != 0));
            uint8_t* window = row + (x >> 3);
            if (size_t(window - store) + 8 <= storeBytes) {
                uint64_t word;
                std::memcpy(&word, window, 8);
                word |= __builtin_bswap64(mask);
                std::memcpy(window, &word, 8);
            } else {
                for (int32_t k = 0; k <= pitch; ++k) row[(x + k) >> 3] |= bitIf(x + k, mask != 0);
            }
        }
        if (j == s.rows) break;
        for (int32_t k = 1; k < pitch; ++k) std::memcpy(store + size_t(y + k) * stride, band.data(), stride);
    }
    // The entrance and the exit are open in the frame while the maze is solved.
    const int32_t left = s.marginX, top = s.marginY;
    const int32_t right = s.marginX + s.mazeWidth - 1, bottom = s.marginY + s.mazeHeight - 1;
    for (int32_t y = top + 1; y <= top + s.corridorWidth; ++y) plane->setBit(left, y, 0);
    for (int32_t y = bottom - s.corridorWidth; y <= bottom; ++y) plane->setBit(right, y, 0);
}

void MazeEngine::fillDeadEnds(BitPlane* plane) {
    // A cell's probe points are the midpoints of the four wall segments
    // around it, and a midpoint's bit is set exactly when its segment is a
    // wall: so dead ends are found and closed on the segments' flags, and
    // only the midpoint of each newly closed segment is written to the mask.
    const MazeState& s = mazeState;
    const int32_t columns = s.columns, rows = s.rows, pitch = s.cellPitch, h = pitch / 2;
    const int32_t across = record.across;
    if (columns < 1 || rows < 1) return;
    // Scratch kept from maze to maze: the segments' flags, each cell's count
    // of closed sides (indexed like its top-left post, one row down so that
    // the row above the maze exists), and the dead ends still to close.
    std::vector<uint8_t>& walls = solverScratch.walls;
    std::vector<uint8_t>& closed = solverScratch.closed;
    std::vector<uint32_t>& deadEnds = solverScratch.deadEnds;
    const std::vector<uint8_t>& posts = record.posts;
    walls.resize(posts.size());
    for (size_t k = 0; k < posts.size(); ++k) walls[k] = posts[k] & (wallRight | wallDown);
    walls[0] &= uint8_t(~wallDown);                                                    // entrance
    walls[size_t(rows - 1) * size_t(across) + size_t(columns)] &= uint8_t(~wallDown);  // exit
    // Places that are no cell (the row above, the column and row past the
    // maze) count as closed on all sides, so they never become dead ends.
    closed.assign(size_t(rows + 2) * size_t(across), 4);
    deadEnds.clear();
    deadEnds.reserve(size_t(columns) * size_t(rows));
    // Sides of cell (i, j): top = right wall of post (i, j), bottom = right
    // wall of post (i, j + 1), left = down wall of post (i, j), right = down
    // wall of post (i + 1, j).
    for (int32_t j = 0; j < rows; ++j) {
        const uint8_t* w = &walls[size_t(j) * size_t(across)];
        uint8_t* count = &closed[size_t(j + 1) * size_t(across)];
        for (int32_t i = 0; i < columns; ++i) {
            count[i] = uint8_t(((w[i] & wallRight) != 0) + ((w[i + across] & wallRight) != 0) +
                               ((w[i] & wallDown) != 0) + ((w[i + 1] & wallDown) != 0));
            if (count[i] == 3) deadEnds.push_back(uint32_t(j) << 16 | uint32_t(i));
        }
    }
    // The one open side of a dead end, found without branching on it (which
    // side is open is as good as random): 0 top, 1 bottom, 2 left, 3 right;
    // with the segment's flag byte, its midpoint and the cell beyond it.
    const ptrdiff_t flagOffset[4] = {0, across, 0, 1};
    const uint8_t flag[4] = {wallRight, wallRight, wallDown, wallDown};
    const int32_t probeX[4] = {0, 0, -h, h}, probeY[4] = {-h, h, 0, 0};
    const ptrdiff_t beyond[4] = {-ptrdiff_t(across), across, -1, 1};
    const int32_t stepI[4] = {0, 0, -1, 1}, stepJ[4] = {-1, 1, 0, 0};
    uint8_t* const w = walls.data();
    while (!deadEnds.empty()) {
        const int32_t i = int32_t(deadEnds.back() & 0xFFFF), j = int32_t(deadEnds.back() >> 16);
        deadEnds.pop_back();
        const ptrdiff_t post = ptrdiff_t(j) * across + i;
        const ptrdiff_t cell = post + across;
        if (closed[size_t(cell)] != 3) continue;
        closed[size_t(cell)] = 4;
        const unsigned open = unsigned(!(w[post] & wallRight)) |
                              unsigned(!(w[post + across] & wallRight)) << 1 |
                              unsigned(!(w[post] & wallDown)) << 2 |
                              unsigned(!(w[post + 1] & wallDown)) << 3;
        const int side = __builtin_ctz(open);
        w[post + flagOffset[side]] |= flag[side];
        plane->setBit(s.marginX + i * pitch + h + probeX[side], s.marginY + j * pitch + h + probeY[side], 1);
        if (++closed[size_t(cell + beyond[side])] == 3)
            deadEnds.push_back(uint32_t(j + stepJ[side]) << 16 | uint32_t(i + stepI[side]));
    }
}

void solveFromRecord(MazeEngine& e) {
    if (!e.pathMask.allocate(e.frameImage.width(), e.frameImage.height())) return;
    e.markWalls(&e.pathMask);
    e.fillDeadEnds(&e.pathMask);
}
