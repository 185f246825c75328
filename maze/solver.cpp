// Dead-end filling: marks the walls of a finished maze in a mask, then
// closes every cell with three closed sides until none is left.
#include "maze/maze.h"

void fillDeadEnds(DibImage* image, BitPlane* plane) {
    if (!plane->allocate(image->width(), image->height())) return;
    for (int32_t y = 0; y < image->height(); ++y) {
        for (int32_t x = 0; x < image->width(); ++x) {
            int32_t red = 0, green = 0, blue = 0;
            image->pixelRgb(x, y, red, green, blue);
            if (red != 0) plane->setBit(x, y, 1);
        }
    }
    const MazeState& s = mazeState;
    const int32_t h = s.cellPitch / 2;
    for (;;) {
        bool changed = false;
        if (s.rows <= 0) return;
        for (int32_t j = 0; j < s.rows; ++j) {
            for (int32_t i = 0; i < s.columns; ++i) {
                const int32_t cx = s.corridorWidth / 2 + s.marginX + s.cellPitch * i + 1;
                const int32_t cy = s.corridorWidth / 2 + s.marginY + s.cellPitch * j + 1;
                const int32_t probes[4][2] = {{cx - h, cy}, {cx + h, cy}, {cx, cy - h}, {cx, cy + h}};
                int closed = 0;
                for (const auto& p : probes) closed += plane->testBit(p[0], p[1]) == 1 ? 1 : 0;
                if (closed != 3) continue;
                for (const auto& p : probes) plane->setBit(p[0], p[1], 1);
                changed = true;
            }
        }
        if (!changed) return;
    }
}
