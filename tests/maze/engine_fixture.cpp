/*
 * Holds the one engine the tests share and its record of presentations. startEngine clears that
 * record, points the engine's presenter at recordPresented and sets the engine up. stopEngine
 * releases the images and puts the methods, seed-draw budget and present pixel limit back to their
 * defaults, so the next test starts from the same engine state. The remaining helpers read a
 * DibImage's store to hash it, compare it or scan it.
 */
#include "tests/maze/engine_fixture.h"

#include <cstring>

MazeEngine engine;
PresentedFrame lastPresented;

void recordPresented(MazeDevice, const MazeFrame& frame, const FrameArea& changed) {
    ++lastPresented.calls;
    lastPresented.frame = frame;
    lastPresented.changed = changed;
}

void startEngine(int32_t width, int32_t height, MazeView view, uint32_t seed,
                 const MazeMethods* methods) {
    // Cleared before setUp, so calls counts only presentations made since this start.
    lastPresented = PresentedFrame();
    engine.framePresenter = recordPresented;
    engine.methods = methods;
    engine.setUp(width, height, view, seed);
}

void stopEngine() {
    engine.releaseImages();
    engine.framePresenter = nullptr;
    engine.methods = &recordMethods;
    // Taken from a fresh engine, so a budget one test lowered does not carry into the next.
    engine.seedDrawBudget = MazeEngine().seedDrawBudget;
    engine.presentPixelLimit = 0;
}

const char* viewName(MazeView view) { return view == MazeView::preview ? "preview" : "fullScreen"; }

uint64_t frameHash(const DibImage& image) {
    uint64_t hash = 0xcbf29ce484222325ull;
    const uint8_t* p = image.pixels();
    const size_t bytes = size_t(image.rowBytes()) * size_t(image.height());
    // Covers rowBytes times height bytes, so row padding is hashed as well as pixels.
    for (size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 0x100000001b3ull;
    return hash;
}

Rgb pixelAt(const DibImage& image, int32_t x, int32_t y) {
    Rgb c{0, 0, 0};
    image.pixelRgb(x, y, c.red, c.green, c.blue);
    return c;
}

bool hasRedPixel(const DibImage& image) {
    for (int32_t y = 0; y < image.height(); ++y) {
        const uint8_t* p = image.rowPointer(y);
        // Steps three bytes a pixel, stored blue, green, red: p[2] at 255 with the other two at
        // zero is pure red.
        for (int32_t x = 0; x < image.width(); ++x, p += 3)
            if (p[2] == 255 && p[1] == 0 && p[0] == 0) return true;
    }
    return false;
}

bool imagesEqual(const DibImage& a, const DibImage& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.rowBytes() != b.rowBytes())
        return false;
    // Two images without a store are equal only when both stores are null.
    if (!a.pixels() || !b.pixels()) return a.pixels() == b.pixels();
    return std::memcmp(a.pixels(), b.pixels(), size_t(a.rowBytes()) * size_t(a.height())) == 0;
}

bool isAllBlack(const DibImage& image) {
    const uint8_t* p = image.pixels();
    // An image with no store counts as black.
    if (!p) return true;
    size_t bytes = size_t(image.rowBytes()) * size_t(image.height());
    for (size_t i = 0; i < bytes; ++i)
        if (p[i]) return false;
    return true;
}

const char* phaseName(MazePhase phase) {
    switch (phase) {
    case MazePhase::building: return "building";
    case MazePhase::walking: return "walking";
    case MazePhase::awaitingMaze: return "awaiting a maze";
    case MazePhase::awaitingSolution: return "awaiting a solution";
    }
    // Reached only for a value outside the four named phases.
    return "?";
}
