// Runs an engine as the saver window does, without a window, and records
// what every tick presents.
#pragma once
#include <cstdint>
#include <ostream>
#include <vector>

#include "maze/maze.h"

struct PresentedFrame {
    int calls = 0;
    MazeFrame frame{};
    FrameArea changed{0, 0, -1, -1};
};

// The engine the tests run; its presenter records into lastPresented.
extern MazeEngine engine;
extern PresentedFrame lastPresented;

// Sets `engine` up at a size and view with the generator at `seed` and the
// given methods: both images created and the first maze started.
void startEngine(int32_t width, int32_t height, MazeView view, uint32_t seed,
                 const MazeMethods* methods = &recordMethods);
// Releases the images and the mask and forgets the presenter.
void stopEngine();

// Records every presentation into lastPresented.
void recordPresented(MazeDevice device, const MazeFrame& frame, const FrameArea& changed);

// "preview" or "fullScreen", for test names and messages.
const char* viewName(MazeView view);
inline std::ostream& operator<<(std::ostream& out, MazeView view) { return out << viewName(view); }
// The phase's name, for messages.
const char* phaseName(MazePhase phase);
inline std::ostream& operator<<(std::ostream& out, MazePhase phase) { return out << phaseName(phase); }

// FNV-1a 64 of the frame's whole store.
uint64_t frameHash(const DibImage& image);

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
