// How a frame leaves the engine: a 24-bit bottom-up device-independent bitmap
// handed to SetDIBitsToDevice-like functions supplied by the engine's user
// (the saver host forwards to the platform, the renderer captures frames).
#pragma once
#include <cstdint>

#include "maze/maze.h"

// Same layout as the platform's BITMAPINFOHEADER (40 bytes).
struct FrameBitmapHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(FrameBitmapHeader) == 40, "bitmap header must be 40 bytes");

const int frameStretchMode = 3;  // COLORONCOLOR
const uint32_t frameRgbColors = 0;  // DIB_RGB_COLORS

struct FramePresenter {
    int (*setStretchBltMode)(MazeDevice device, int mode);
    int (*setDIBitsToDevice)(MazeDevice device, int xDest, int yDest, uint32_t width,
                             uint32_t height, int xSrc, int ySrc, uint32_t startScan,
                             uint32_t scanLines, const void* bits,
                             const FrameBitmapHeader* header, uint32_t colorUse);
};

// Null members present nothing.
extern FramePresenter framePresenter;

// The part of frameImage that changed since it was last presented, in
// picture coordinates, both corners inclusive; empty when left > right.
struct FrameDamage {
    int32_t left, top, right, bottom;
};
extern FrameDamage frameDamage;
void damageFrame(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The whole frame must go out on the next presentation (a new maze, or the
// window's contents were lost).
void damageWholeFrame();

// Off: every tick presents the whole frame. On: a tick presents only the
// rectangle that changed since the last presentation (nothing when nothing
// changed), which gives the same picture on a device that keeps what it was
// shown.
extern bool presentDamageOnly;
