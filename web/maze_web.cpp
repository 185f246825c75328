// The engine's entry for the web page, compiled to WebAssembly and driven by
// web/worker.js. It owns one maze at a time and hands JavaScript the part of
// the frame that changed, as RGBA rows top first, ready for a canvas.
//
// Everything this file asks of the engine goes through the few functions in
// the "engine" namespace below, so a change in how the engine is held touches
// only those lines.
#include <cinttypes>
#include <cstdio>
#include <cstdint>
#include <vector>

#include <emscripten/emscripten.h>

#include "maze/maze.h"
#include "tools/frames.h"

namespace {

// The rectangle presented since JavaScript last took the pixels, picture
// coordinates, both corners inclusive; empty when left > right.
const FrameArea nothingChanged = {0, 0, -1, -1};
FrameArea changed = nothingChanged;
int64_t ticksRun = 0;

// The presenter: nothing is drawn here, the rectangle is only remembered;
// its pixels are read from the frame when JavaScript asks for them, after
// as many ticks as it wanted.
void rememberRectangle(MazeDevice, const MazeFrame&, const FrameArea& area) {
    changed = changed.joined(area);
}

namespace engine {

MazeEngine maze;

void seed(uint32_t state) { maze.setRandomState(state); }

// A new maze at this size, the generator going on from where it is; false
// when the images cannot be had (the frame then stays empty, as in the
// saver).
bool start(int32_t width, int32_t height, bool preview) {
    maze.framePresenter = rememberRectangle;
    const bool images = maze.setUp(width, height, preview ? MazeView::preview : MazeView::fullScreen,
                                   maze.randomState());
    if (!images) maze.releaseImages();
    maze.damageWholeFrame();
    return images;
}

void tick() { maze.mazeTick(nullptr); }

const DibImage& frame() { return maze.frameImage; }
int32_t phase() { return int32_t(maze.phase()); }
int32_t corridor() { return maze.mazeState.corridorWidth; }

}  // namespace engine

// The pixels of the last rectangle taken, and where it lies.
std::vector<uint8_t> rgba;
int32_t rectangle[4];  // left, top, width, height
char hashLine[96];

}  // namespace

extern "C" {

// Sets the random generator as if the clock read `seed`; the next maze
// started draws from it. Mazes started later (a new window size) go on from
// where the generator is, as the saver does.
EMSCRIPTEN_KEEPALIVE void mazeWebSeed(uint32_t seed) { engine::seed(seed); }

// Starts a maze of width x height (each 1 to maxMazeSide, 32767); tick 0 is then the
// maze as seeded, and the whole frame counts as changed. 1 on success, 0
// when the size is out of range (nothing changes) or the images do not fit
// in memory (the frame is then empty).
EMSCRIPTEN_KEEPALIVE int mazeWebStart(int32_t width, int32_t height, int preview) {
    if (width < 1 || height < 1 || width > maxMazeSide || height > maxMazeSide) return 0;
    ticksRun = 0;
    changed = nothingChanged;
    const bool ok = engine::start(width, height, preview != 0);
    if (ok) changed = {0, 0, width - 1, height - 1};
    return ok ? 1 : 0;
}

// Runs `count` ticks, each one of the saver's 5 ms timer ticks.
EMSCRIPTEN_KEEPALIVE void mazeWebTicks(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        engine::tick();
        ++ticksRun;
    }
}

// Ticks since the maze was started (a double, exact far beyond any run).
EMSCRIPTEN_KEEPALIVE double mazeWebTickCount() { return double(ticksRun); }

// Copies the rectangle that changed since the last call into an RGBA buffer
// (rows top first, alpha 255) and forgets it. Returns the buffer, or null
// when nothing changed; mazeWebRectangle then tells where it goes.
EMSCRIPTEN_KEEPALIVE const uint8_t* mazeWebTakeChanged() {
    const DibImage& image = engine::frame();
    const FrameArea c = changed;
    changed = nothingChanged;
    const int32_t left = c.left < 0 ? 0 : c.left, top = c.top < 0 ? 0 : c.top;
    const int32_t right = c.right > image.width() - 1 ? image.width() - 1 : c.right;
    const int32_t bottom = c.bottom > image.height() - 1 ? image.height() - 1 : c.bottom;
    if (left > right || top > bottom || !image.pixels() || image.bitsPerPixel() != 24)
        return nullptr;
    const int32_t width = right - left + 1, height = bottom - top + 1;
    rgba.resize(size_t(width) * size_t(height) * 4);
    uint8_t* out = rgba.data();
    for (int32_t y = top; y <= bottom; ++y) {
        const uint8_t* in = image.rowPointer(y) + size_t(left) * 3;
        for (int32_t x = 0; x < width; ++x, in += 3, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }
    rectangle[0] = left;
    rectangle[1] = top;
    rectangle[2] = width;
    rectangle[3] = height;
    return rgba.data();
}

// Four 32-bit integers: left, top, width and height of the last rectangle.
EMSCRIPTEN_KEEPALIVE const int32_t* mazeWebRectangle() { return rectangle; }

// "tick N phase P corridor C fnv H" for the frame as it is now, the line
// maze-render --hash prints for the same tick.
EMSCRIPTEN_KEEPALIVE const char* mazeWebHashLine() {
    char hex[17];
    formatHex64(imageHash(engine::frame()), hex);
    std::snprintf(hashLine, sizeof hashLine, "tick %" PRId64 " phase %d corridor %d fnv %s",
                  ticksRun, int(engine::phase()), int(engine::corridor()), hex);
    return hashLine;
}

}  // extern "C"
