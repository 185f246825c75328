// Runs the engine as the saver window does, without a window, and records
// what every tick presents.
#pragma once
#include <cstdint>
#include <vector>

#include "maze/maze.h"
#include "maze/present.h"

struct PresentedFrame {
    int calls = 0;
    int stretchMode = -1;
    const void* bits = nullptr;
    FrameBitmapHeader header{};
    int32_t width = 0, height = 0;
};

extern PresentedFrame lastPresented;

// Sets up the engine at a size and mode (1 preview, 2 full screen) with the
// generator at `seed`, creating both images and starting the first maze.
void startEngine(int32_t width, int32_t height, int16_t mode, uint32_t seed);
// Releases the images and the mask and forgets the presenter.
void stopEngine();

struct Rgb {
    int32_t red, green, blue;
    bool operator==(const Rgb& o) const {
        return red == o.red && green == o.green && blue == o.blue;
    }
};
Rgb pixelAt(const DibImage& image, int32_t x, int32_t y);
bool hasRedPixel(const DibImage& image);
bool imagesEqual(const DibImage& a, const DibImage& b);
bool isAllBlack(const DibImage& image);
