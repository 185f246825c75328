#include "tests/maze/engine_fixture.h"

#include <cstring>

PresentedFrame lastPresented;

namespace {

int captureStretch(MazeDevice, int mode) {
    lastPresented.stretchMode = mode;
    return 1;
}

int captureBits(MazeDevice, int, int, uint32_t width, uint32_t height, int, int, uint32_t,
                uint32_t, const void* bits, const FrameBitmapHeader* header, uint32_t) {
    ++lastPresented.calls;
    lastPresented.bits = bits;
    lastPresented.header = *header;
    lastPresented.width = int32_t(width);
    lastPresented.height = int32_t(height);
    return int(height);
}

}  // namespace

void startEngine(int32_t width, int32_t height, int16_t mode, uint32_t seed) {
    lastPresented = PresentedFrame();
    framePresenter.setStretchBltMode = captureStretch;
    framePresenter.setDIBitsToDevice = captureBits;
    mazeState = MazeState();
    mazeState.screenWidth = int16_t(width);
    mazeState.screenHeight = int16_t(height);
    saverMode = mode;
    setRandomState(seed);
    frameImage.create(width, height, 24);
    trailImage.create(width, height, 24);
    pathMask.release();
    startMaze(&frameImage);
}

void stopEngine() {
    frameImage.release();
    trailImage.release();
    pathMask.release();
    framePresenter = FramePresenter{nullptr, nullptr};
}

Rgb pixelAt(const DibImage& image, int32_t x, int32_t y) {
    Rgb c{0, 0, 0};
    image.pixelRgb(x, y, c.red, c.green, c.blue);
    return c;
}

bool hasRedPixel(const DibImage& image) {
    for (int32_t y = 0; y < image.height(); ++y) {
        const uint8_t* p = image.rowPointer(y);
        for (int32_t x = 0; x < image.width(); ++x, p += 3)
            if (p[2] == 255 && p[1] == 0 && p[0] == 0) return true;
    }
    return false;
}

bool imagesEqual(const DibImage& a, const DibImage& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.rowBytes() != b.rowBytes())
        return false;
    if (!a.pixels() || !b.pixels()) return a.pixels() == b.pixels();
    return std::memcmp(a.pixels(), b.pixels(), size_t(a.rowBytes()) * size_t(a.height())) == 0;
}

bool isAllBlack(const DibImage& image) {
    const uint8_t* p = image.pixels();
    if (!p) return true;
    size_t bytes = size_t(image.rowBytes()) * size_t(image.height());
    for (size_t i = 0; i < bytes; ++i)
        if (p[i]) return false;
    return true;
}
