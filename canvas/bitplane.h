// One bit per pixel plane, rows packed to whole bytes and stored top-down.
// Also the byte store underneath every DibImage.
#pragma once
#include <cstddef>
#include <cstdint>

struct PlaneRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// 1 when left <= x <= right and top <= y <= bottom, otherwise 0.
inline int pointInRect(int32_t x, int32_t y, const PlaneRect& rect) {
    return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom ? 1 : 0;
}

class BitPlane {
public:
    BitPlane();
    ~BitPlane();
    BitPlane(const BitPlane&) = delete;
    BitPlane& operator=(const BitPlane&) = delete;

    // 1 on success. A non-positive size returns 0 and keeps the plane as it
    // was; a store that cannot be had returns 0 and leaves the plane empty.
    int allocate(int32_t width, int32_t height);
    void release();
    // value 1 sets the bit, any other value clears it; ignored outside bounds.
    void setBit(int32_t x, int32_t y, int32_t value) {
        if (!storage || !pointInRect(x, y, bounds)) return;
        uint8_t* byte = storage + size_t(y) * stride + (uint32_t(x) >> 3);
        const uint8_t mask = uint8_t(0x80u >> (x & 7));
        if (value == 1)
            *byte |= mask;
        else
            *byte &= uint8_t(~mask);
    }
    // Exactly 1 for a set bit inside bounds, otherwise 0.
    int testBit(int32_t x, int32_t y) const {
        if (!pointInRect(x, y, bounds) || !storage) return 0;
        return (storage[size_t(y) * stride + (uint32_t(x) >> 3)] & (0x80u >> (x & 7))) ? 1 : 0;
    }
    uint8_t* buffer() const { return storage; }

    int32_t width;
    int32_t height;
    uint32_t stride;
    PlaneRect bounds;

protected:
    uint8_t* storage;
};

// Largest store a plane or image will try to obtain; larger requests fail as
// if memory were exhausted, before any size arithmetic can overflow.
const uint64_t maxPlaneBytes = uint64_t(1) << 32;
