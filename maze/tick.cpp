// One timer tick: the phase's work, then the frame handed to the presenter.
#include "maze/present.h"

#include <algorithm>
#include <climits>

FramePresenter framePresenter = {nullptr, nullptr};
FrameDamage frameDamage = {0, 0, INT32_MAX, INT32_MAX};
bool presentDamageOnly = false;

void damageFrame(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (left > right || top > bottom) return;
    if (frameDamage.left > frameDamage.right) {
        frameDamage = {left, top, right, bottom};
        return;
    }
    frameDamage.left = std::min(frameDamage.left, left);
    frameDamage.top = std::min(frameDamage.top, top);
    frameDamage.right = std::max(frameDamage.right, right);
    frameDamage.bottom = std::max(frameDamage.bottom, bottom);
}

void damageWholeFrame() { frameDamage = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}; }

void mazeTick(MazeDevice device) {
    const int32_t width = mazeState.screenWidth;
    const int32_t height = mazeState.screenHeight;
    if (mazeState.mazePhase == 1)
        stepWalker();
    else
        buildStep();
    presentFrame(device, width, height);
}

void presentFrame(MazeDevice device, int32_t width, int32_t height) {
    if (framePresenter.setStretchBltMode) framePresenter.setStretchBltMode(device, frameStretchMode);
    FrameBitmapHeader header;
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = 0;
    header.biSizeImage = 0;
    header.biXPelsPerMeter = 1;
    header.biYPelsPerMeter = 1;
    header.biClrUsed = 0;
    header.biClrImportant = 0;
    const uint8_t* bits = frameImage.rowPointer(height - 1);
    // Without a pixel store there is nothing to show; the next tick tries again.
    if (!bits || !framePresenter.setDIBitsToDevice) return;
    if (!presentDamageOnly) {
        framePresenter.setDIBitsToDevice(device, 0, 0, uint32_t(width), uint32_t(height), 0, 0,
                                         0, uint32_t(height), bits, &header, frameRgbColors);
        frameDamage = {0, 0, -1, -1};
        return;
    }
    // Only the changed rectangle: all rows are handed over, and the source
    // rectangle picks the part; a bottom-up bitmap's source y is the
    // distance of the rectangle's lower edge from the bottom row.
    const int32_t left = std::max(frameDamage.left, 0), top = std::max(frameDamage.top, 0);
    const int32_t right = std::min(frameDamage.right, width - 1);
    const int32_t bottom = std::min(frameDamage.bottom, height - 1);
    frameDamage = {0, 0, -1, -1};
    if (left > right || top > bottom) return;
    framePresenter.setDIBitsToDevice(device, left, top, uint32_t(right - left + 1),
                                     uint32_t(bottom - top + 1), left, height - 1 - bottom, 0,
                                     uint32_t(height), bits, &header, frameRgbColors);
}
