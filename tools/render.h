// maze-render: runs the maze engine as the saver window does, without a
// window, and reports the frames as hash lines, PNG files or an animated GIF.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct RenderOptions {
    int32_t width = 1024;
    int32_t height = 768;
    bool preview = false;      // preview view instead of full screen
    bool seeded = false;       // false: the generator is seeded from the clock
    uint32_t seed = 0;
    int64_t ticks = -1;        // stop after this many ticks, or
    int64_t mazes = -1;        // after this many restarts (1 when neither is given)
    bool hash = false;
    int64_t every = 1;         // sampling interval of hash lines and image files
    std::string pngDirectory;  // empty: no PNG files
    std::string gifPath;       // empty: no GIF
    int32_t scale = 1;         // image files shrunk by this factor
    bool help = false;
};

// Exit codes.
const int renderOk = 0;
const int renderEngineFault = 1;  // a frame was not presented as expected
const int renderBadInput = 2;     // bad arguments, unusable size or output

// Parses the arguments after the program name. renderOk, or renderBadInput
// with a one-line reason (without the program name) in message.
int parseRenderOptions(int argc, const char* const* argv, RenderOptions* options, char* message,
                       size_t messageSize);

// Runs the engine; hash lines go to out, messages and the progress bar (only
// when err is a terminal) to err. Returns an exit code.
int runRender(const RenderOptions& options, FILE* out, FILE* err);

// Parses and runs; argv[0] is the program name.
int renderMain(int argc, const char* const* argv, FILE* out, FILE* err);

// The help text.
const char* renderUsage();

// True when the tick is one that --every samples: tick 0, every multiple of
// every, and the last tick of the run.
bool sampledTick(int64_t tick, int64_t every, bool lastTick);
