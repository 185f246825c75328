// One timer tick: the phase's work, then the frame handed to the presenter.
#include "maze/present.h"

FramePresenter framePresenter = {nullptr, nullptr};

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
    framePresenter.setDIBitsToDevice(device, 0, 0, uint32_t(width), uint32_t(height), 0, 0, 0,
                                     uint32_t(height), bits, &header, frameRgbColors);
}
