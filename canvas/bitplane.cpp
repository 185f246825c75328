/*
 * Owns the packed bit store behind a BitPlane: allocate sets the sizes and obtains zeroed memory,
 * release frees it, and the destructor releases, so a plane may be reallocated repeatedly.
 */
#include "canvas/bitplane.h"

#include <cstdlib>
#include <cstring>

BitPlane::BitPlane() : width(0), height(0), stride(0), bounds{0, 0, 0, 0}, storage(nullptr) {}

BitPlane::~BitPlane() { release(); }

int BitPlane::allocate(int32_t newWidth, int32_t newHeight) {
    if (newWidth < 1 || newHeight < 1) return 0;
    release();
    width = newWidth;
    height = newHeight;
    // Width rounded up to whole bytes; width 10 gives stride 2.
    stride = static_cast<uint32_t>((int64_t(newWidth) + 7) / 8);
    bounds = PlaneRect{0, 0, newWidth - 1, newHeight - 1};
    uint64_t bytes = uint64_t(stride) * uint64_t(newHeight);
    // On this return storage is still null, so setBit and testBit ignore every point.
    if (bytes > maxPlaneBytes || bytes > uint64_t(SIZE_MAX)) return 0;
    // calloc hands out zeroed memory, so every bit starts clear.
    storage = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
    return storage ? 1 : 0;
}

void BitPlane::release() {
    std::free(storage);
    storage = nullptr;
}
