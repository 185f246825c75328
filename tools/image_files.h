// PNG and animated GIF files of rendered frames. Each format is compiled in
// only when its library was found at build time (libpng, giflib 5).
#pragma once
#include <cstddef>
#include <cstdint>

#include "tools/frames.h"

bool pngAvailable();
bool gifAvailable();

// Writes frame as an 8-bit RGB PNG. 1 on success; 0 with a one-line reason
// in message otherwise.
int writePngFile(const char* path, const RgbFrame& frame, char* message, size_t messageSize);

// Shortest frame delay, in hundredths of a second, that browsers show as
// given; shorter delays (0 and 1) are commonly stretched to 1/10 s.
const int gifMinimumDelay = 2;

// Delay in hundredths of a second of a frame shown from startMs to endMs:
// both times rounded to the nearest hundredth (half up) and subtracted, so
// the delays of a run add up to its length without drift; at least
// gifMinimumDelay, at most 65535.
int gifFrameDelay(int64_t startMs, int64_t endMs);

struct GifWriter;

// Opens an animated, endlessly looping GIF. Frames must all have the size
// given here. Null with a one-line reason in message on failure.
GifWriter* gifOpen(const char* path, int32_t width, int32_t height, char* message,
                   size_t messageSize);
// Adds a frame shown from timeMs on; it is written once the next frame's
// time, or the end time, is known. 1 on success; 0 with a reason.
int gifAddFrame(GifWriter* writer, const RgbFrame& frame, int64_t timeMs, char* message,
                size_t messageSize);
// Writes the last frame, shown until endMs, closes the file and frees the
// writer (also on failure). 1 on success; 0 with a reason.
// Both image kinds go where tools/output_file.h says: a regular file is
// written under a temporary name beside it and renamed over it only once
// complete, so a failed write leaves no partial image.
int gifClose(GifWriter* writer, int64_t endMs, char* message, size_t messageSize);
// Closes and removes an unfinished GIF (the run that wrote it failed) and
// frees the writer.
void gifDiscard(GifWriter* writer);
// Frames so far that had more than 256 colours in their changed area and
// were reduced to a fixed 256-colour palette (3 bits red, 3 green, 2 blue).
int64_t gifReducedFrames(const GifWriter* writer);
