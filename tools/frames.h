// Frames taken out of the engine's images: the run hash and shrunk RGB
// copies for the image files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "canvas/dibimage.h"

const uint64_t fnvOffsetBasis = 0xcbf29ce484222325ull;
const uint64_t fnvPrime = 0x100000001b3ull;

// FNV-1a 64-bit over size bytes, continuing from hash.
uint64_t fnv1a64(const uint8_t* data, size_t size, uint64_t hash = fnvOffsetBasis);

// FNV-1a 64-bit over an image's whole pixel store as stored: height x
// rowBytes bytes, bottom row first, row padding included. An image without a
// store hashes as no bytes at all (the offset basis).
uint64_t imageHash(const DibImage& image);

// Writes the 16 lowercase hex digits of value and a terminating zero.
void formatHex64(uint64_t value, char text[17]);

// A picture as red, green, blue bytes, top row first, no row padding.
struct RgbFrame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Size of a side shrunk by scale: partial blocks at the right and bottom
// edges still give a pixel.
int32_t shrunkSide(int32_t side, int32_t scale);

// Copies a 24-bit image into frame, shrunk by an integer factor: each output
// pixel takes, channel by channel, the largest value of its scale x scale
// block (fewer pixels at the right and bottom edges). Taking the largest
// value keeps one-pixel white walls and the cyan trail visible at any scale.
// Returns 0 (frame emptied) for an image without a 24-bit store or a scale
// below 1.
int shrinkImage(const DibImage& image, int32_t scale, RgbFrame* frame);
