// Text drawn with FreeType in a Japanese-capable font that fontconfig finds,
// into 32-bit XRGB pixels: the Wayland backend's message box, which has no
// toolkit and no X server to draw text for it.
#pragma once
#include <cstdint>
#include <string>

class GlyphPainter {
public:
    GlyphPainter() = default;
    GlyphPainter(const GlyphPainter&) = delete;
    GlyphPainter& operator=(const GlyphPainter&) = delete;
    ~GlyphPainter();

    // Opens the first font of the fontconfig pattern (e.g.
    // "IPAGothic,sans-serif") at the pixel size; false when none is found.
    bool open(const char* pattern, int pixelSize);
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    // The advance of UTF-8 text, in pixels.
    int width(const std::string& text);
    // Draws UTF-8 text with its baseline at y, starting at x, blending the
    // ink over what is there; clipped to the pixels.
    void draw(uint32_t* pixels, int stride, int width, int height, int x, int y,
              const std::string& text, uint32_t ink);

private:
    void* library_ = nullptr;  // FT_Library
    void* face_ = nullptr;     // FT_Face
    int ascent_ = 0, descent_ = 0;
};
