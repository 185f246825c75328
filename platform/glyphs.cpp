// FreeType text for the Wayland message box (platform/glyphs.h).
#include "platform/glyphs.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace {

// The next code point of UTF-8 text; malformed bytes read as U+FFFD.
uint32_t nextCodePoint(const std::string& text, size_t* at) {
    // The lead byte gives the count of continuation bytes. A lone continuation byte (0x80 to 0xBF)
    // gives -1 and becomes U+FFFD, consuming just that byte.
    const unsigned char first = static_cast<unsigned char>(text[*at]);
    int extra = first < 0x80 ? 0 : first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : -1;
    ++*at;
    if (extra < 0) return 0xFFFD;
    // The masks keep the payload bits: 0x1F, 0x0F or 0x07 for one, two or three extra bytes. The
    // bytes C3 A9 give 0x03 << 6 | 0x29 = 0xE9.
    uint32_t code = extra == 0 ? first : first & (0x3F >> extra);
    for (int i = 0; i < extra; ++i, ++*at) {
        // A bad or missing continuation byte returns U+FFFD before *at moves past it, so the next
        // call reads that byte afresh as a lead byte.
        if (*at >= text.size() || (static_cast<unsigned char>(text[*at]) & 0xC0) != 0x80)
            return 0xFFFD;
        code = code << 6 | (static_cast<unsigned char>(text[*at]) & 0x3F);
    }
    return code;
}

// Each colour channel mixes under and ink by coverage out of 255, rounded to nearest, and alpha is
// set opaque. White under black ink at coverage 128 gives (255 * 127 + 127) / 255 = 127.
uint32_t blend(uint32_t under, uint32_t ink, unsigned coverage) {
    uint32_t result = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        unsigned a = (under >> shift) & 255, b = (ink >> shift) & 255;
        result |= uint32_t((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
    }
    return result;
}

}  // namespace

// The face is released before the library it was made from.
GlyphPainter::~GlyphPainter() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

// Fontconfig picks the best match for the pattern, and FreeType loads that file and face index. On
// any failure nothing is kept and the members stay as they were.
bool GlyphPainter::open(const char* pattern, int pixelSize) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return false;
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    FcConfigSubstitute(config, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result;
    FcPattern* found = FcFontMatch(config, wanted, &result);
    FcPatternDestroy(wanted);
    bool ok = false;
    FcChar8* file = nullptr;
    int index = 0;
    FT_Library library = nullptr;
    if (found && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch &&
        FT_Init_FreeType(&library) == 0) {
        FcPatternGetInteger(found, FC_INDEX, 0, &index);
        FT_Face face = nullptr;
        if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) == 0 &&
            FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) == 0) {
            library_ = library;
            face_ = face;
            // FreeType's size metrics are 26.6 fixed point, so >> 6 gives whole pixels. The
            // descender is negative and is negated.
            ascent_ = int(face->size->metrics.ascender >> 6);
            descent_ = int(-face->size->metrics.descender >> 6);
            ok = true;
        } else {
            if (face) FT_Done_Face(face);
            FT_Done_FreeType(library);
        }
    }
    if (found) FcPatternDestroy(found);
    FcConfigDestroy(config);
    return ok;
}

// Glyphs that fail to load add nothing, and with no font open the width is 0.
int GlyphPainter::width(const std::string& text) {
    FT_Face face = static_cast<FT_Face>(face_);
    if (!face) return 0;
    int advance = 0;
    for (size_t at = 0; at < text.size();) {
        if (FT_Load_Char(face, nextCodePoint(text, &at), FT_LOAD_DEFAULT) == 0)
            advance += int(face->glyph->advance.x >> 6);
    }
    return advance;
}

void GlyphPainter::draw(uint32_t* pixels, int stride, int width, int height, int x, int y,
                        const std::string& text, uint32_t ink) {
    FT_Face face = static_cast<FT_Face>(face_);
    if (!face) return;
    for (size_t at = 0; at < text.size();) {
        // A glyph that fails to load is skipped without moving x.
        if (FT_Load_Char(face, nextCodePoint(text, &at), FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        // bitmap_top is measured up from the baseline, so the bitmap's top row lies that far above
        // y.
        const int left = x + glyph->bitmap_left, top = y - glyph->bitmap_top;
        for (int row = 0; row < int(bitmap.rows); ++row) {
            const int py = top + row;
            if (py < 0 || py >= height) continue;
            for (int column = 0; column < int(bitmap.width); ++column) {
                const int px = left + column;
                if (px < 0 || px >= width) continue;
                unsigned coverage;
                // Monochrome bitmaps hold one bit per pixel, most significant bit first, read as
                // full or no coverage. Other bitmaps are read as one coverage byte per pixel.
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    coverage = (bitmap.buffer[row * bitmap.pitch + column / 8] >> (7 - column % 8)) & 1
                                   ? 255 : 0;
                else
                    coverage = bitmap.buffer[row * bitmap.pitch + column];
                if (coverage == 0) continue;
                // stride counts pixels, not bytes.
                uint32_t& pixel = pixels[size_t(py) * size_t(stride) + size_t(px)];
                pixel = blend(pixel, ink, coverage);
            }
        }
        x += int(glyph->advance.x >> 6);
    }
}
