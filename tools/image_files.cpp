/*
 * Writes rendered RgbFrames as PNG files through libpng and as animated GIFs through giflib, each
 * behind its own build switch, with stubs that only report the missing library. Both writers
 * create their files with openOutputFile, discard the partial file on any failure and publish it
 * with finishOutputFile only on success. A GIF is written one frame late: gifAddFrame stores the
 * frame, and the next call or gifClose writes it with a delay computed from the two times. Each
 * written frame covers only the rectangle that differs from the canvas, the picture a viewer
 * already shows. That rectangle is coded against the global palette, a local one or a fixed
 * 256-colour reduction.
 */
#include "tools/image_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/output_file.h"

#ifdef MAZE_HAVE_PNG
#include <png.h>
#endif
#ifdef MAZE_HAVE_GIF
#include <gif_lib.h>
#endif

namespace {

// Formats "text: detail", or just text when detail is null; snprintf truncates to size, and a null
// or zero-size buffer is left untouched.
void setMessage(char* message, size_t size, const char* text, const char* detail) {
    if (!message || size == 0) return;
    std::snprintf(message, size, "%s%s%s", text, detail ? ": " : "", detail ? detail : "");
}

}  // namespace

int gifFrameDelay(int64_t startMs, int64_t endMs) {
    // Rounds each end separately rather than the difference, so neighbouring frames share rounding
    // points. For example, 0 to 15 ms gives 2 - 0 = 2, and 15 to 25 ms gives 3 - 2 = 1, which is
    // raised to gifMinimumDelay. An end before the start also gives the minimum.
    const int64_t delay = (endMs + 5) / 10 - (startMs + 5) / 10;
    if (delay < gifMinimumDelay) return gifMinimumDelay;
    // 65535 is the largest value the GIF's 16-bit delay field holds.
    if (delay > 65535) return 65535;
    return int(delay);
}

// ---------------------------------------------------------------- PNG

#ifdef MAZE_HAVE_PNG

bool pngAvailable() { return true; }

namespace {

// libpng reports errors through this and must not return: jump back to the
// setjmp in writePngRows with the reason kept for the caller.
void pngError(png_structp png, png_const_charp text) {
    // The error pointer is the reason buffer given to png_create_write_struct; writePngFile
    // supplies 200 bytes, the bound used here.
    char* reason = static_cast<char*>(png_get_error_ptr(png));
    if (reason) std::snprintf(reason, 200, "%s", text);
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop the write.
void pngWarning(png_structp, png_const_charp) {}

// Only trivially destructible locals live here, because libpng leaves
// through longjmp on errors.
int writePngRows(FILE* file, png_uint_32 width, png_uint_32 height, png_bytepp rows,
                 char* reason) {
    // reason becomes the error pointer that pngError fills.
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, reason, pngError, pngWarning);
    if (!png) return 0;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return 0;
    }
    // Any later libpng error returns here through pngError's longjmp; both structures are freed
    // and reason already holds the cause.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Rows point into the caller's frame; with identity transforms they are written as given, 3
    // bytes per pixel, top row first.
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return 1;
}

}  // namespace

int writePngFile(const char* path, const RgbFrame& frame, char* message, size_t messageSize) {
    if (frame.width < 1 || frame.height < 1) {
        setMessage(message, messageSize, "empty frame", nullptr);
        return 0;
    }
    OutputFile output;
    if (!openOutputFile(path, &output, message, messageSize)) return 0;
#ifdef _WIN32
    // Wraps the descriptor in stdio for libpng; from here fclose closes the descriptor too.
    FILE* file = _fdopen(output.descriptor, "wb");
#else
    FILE* file = fdopen(output.descriptor, "wb");
#endif
    // fdopen failed, so the descriptor is still open and is closed here before the partial file is
    // removed; errno is saved first because both steps can change it.
    if (!file) {
        const int error = errno;
        closeOutputDescriptor(&output);
        discardOutputFile(&output);
        char text[400];
        std::snprintf(text, sizeof text, "cannot write %s", path);
        setMessage(message, messageSize, text, std::strerror(error));
        return 0;
    }
    // One pointer per row into the contiguous pixels, each row width * 3 bytes with no padding.
    std::vector<png_bytep> rows(size_t(frame.height));
    for (int32_t y = 0; y < frame.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(frame.pixels.data()) +
                          size_t(y) * size_t(frame.width) * 3;
    // Kept if libpng fails before pngError runs, for example when png_create_write_struct returns
    // null.
    char reason[200] = "libpng failed";
    int ok = writePngRows(file, png_uint_32(frame.width), png_uint_32(frame.height), rows.data(),
                          reason);
    // Buffered bytes can fail only on flush; checking before fclose keeps the stdio error as the
    // reason.
    if (ok && (std::fflush(file) != 0 || std::ferror(file))) {
        std::snprintf(reason, sizeof reason, "%s", std::strerror(errno));
        ok = 0;
    }
    // A close failure counts only if nothing failed earlier, so the first reason is the one
    // reported.
    if (std::fclose(file) != 0 && ok) {
        std::snprintf(reason, sizeof reason, "%s", std::strerror(errno));
        ok = 0;
    }
    if (!ok) {
        discardOutputFile(&output);
        char text[400];
        std::snprintf(text, sizeof text, "cannot write %s", path);
        setMessage(message, messageSize, text, reason);
        return 0;
    }
    // Renames the complete file into place; for a FIFO or device opened directly there is no
    // partial name and this just succeeds.
    return finishOutputFile(&output, message, messageSize);
}

#else

bool pngAvailable() { return false; }

// Without libpng every write fails with this reason; path and frame are ignored.
int writePngFile(const char*, const RgbFrame&, char* message, size_t messageSize) {
    setMessage(message, messageSize, "this build has no PNG support (libpng was not found)",
               nullptr);
    return 0;
}

#endif

// ---------------------------------------------------------------- GIF

#ifdef MAZE_HAVE_GIF

bool gifAvailable() { return true; }

namespace {

// Packs red, green and blue as 0xRRGGBB, the key for colour lookups and palettes.
uint32_t packColour(const uint8_t* rgb) {
    return (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
}

// Fixed palette for frames with too many colours: 3 bits red, 3 green, 2 blue.
uint8_t reducedIndex(const uint8_t* rgb) {
    // Top 3 bits of red go to bits 7-5, top 3 of green to bits 4-2 and top 2 of blue to bits 1-0:
    // (255, 128, 64) gives 0xE0 | 0x10 | 1 = 241.
    return uint8_t((rgb[0] & 0xE0) | ((rgb[1] & 0xE0) >> 3) | (rgb[2] >> 6));
}

uint32_t reducedColour(int index) {
    // Spreads each field of an index back over 0..255: index 241 gives red 7*255/7 = 255, green
    // 4*255/7 = 145 and blue 1*255/3 = 85.
    const uint32_t red = uint32_t((index >> 5) & 7) * 255 / 7;
    const uint32_t green = uint32_t((index >> 2) & 7) * 255 / 7;
    const uint32_t blue = uint32_t(index & 3) * 255 / 3;
    return (red << 16) | (green << 8) | blue;
}

}  // namespace

// State of one GIF being written; created by gifOpen and deleted by gifClose or gifDiscard.
struct GifWriter {
    GifFileType* file = nullptr;
    OutputFile output;
    int32_t width = 0, height = 0;
    bool started = false;  // screen descriptor written
    // What a viewer shows after the frames written so far.
    std::vector<uint8_t> canvas;
    // The last frame added, held until the next frame's time or the end time gives its delay.
    RgbFrame pending;
    bool hasPending = false;
    int64_t pendingMs = 0;
    // Palette of the screen descriptor, fixed by the first frame: its exact colours or the reduced
    // palette.
    std::vector<uint32_t> globalColours;
    std::vector<uint32_t> localColours;  // grows while new colours appear
    // Count returned by gifReducedFrames.
    int64_t reduced = 0;
    // Index buffer for one row of the frame's rectangle, reused across rows.
    std::vector<GifByteType> line;
};

namespace {

void gifReason(char* message, size_t size, const char* what, int code) {
    setMessage(message, size, what, GifErrorString(code));
}

// A colour map of a power-of-two size holding colours (padded with black).
ColorMapObject* makeMap(const std::vector<uint32_t>& colours) {
    // Starts at 2, so 0 or 1 colour still gives 2 entries; 3 colours give 4 and 200 give 256.
    // Callers never pass more than 256.
    int size = 2;
    while (size < int(colours.size())) size *= 2;
    std::vector<GifColorType> entries(size_t(size), GifColorType{0, 0, 0});
    for (size_t i = 0; i < colours.size(); ++i) {
        entries[i].Red = GifByteType(colours[i] >> 16);
        entries[i].Green = GifByteType(colours[i] >> 8);
        entries[i].Blue = GifByteType(colours[i]);
    }
    return GifMakeMapObject(size, entries.data());
}

// Adds the colours of a rectangle of frame to `colours` (distinct, in order
// of first appearance); false as soon as there would be more than `limit`.
bool collectColours(const RgbFrame& frame, int32_t left, int32_t top, int32_t width,
                    int32_t height, std::vector<uint32_t>* colours, size_t limit) {
    std::unordered_map<uint32_t, int> seen;
    // Seeds the set with colours already listed, so only new ones are appended and counted against
    // limit.
    for (uint32_t c : *colours) seen.emplace(c, 0);
    // Skips runs of one colour without a lookup; packed colours use only 24 bits, so this start
    // value never matches.
    uint32_t last = 0xFFFFFFFFu;
    for (int32_t y = top; y < top + height; ++y) {
        const uint8_t* p = frame.pixels.data() + (size_t(y) * size_t(frame.width) + size_t(left)) * 3;
        for (int32_t x = 0; x < width; ++x, p += 3) {
            const uint32_t c = packColour(p);
            if (c == last) continue;
            last = c;
            if (seen.emplace(c, 0).second) {
                // On false the list keeps the colours added so far, exactly limit of them.
                if (colours->size() >= limit) return false;
                colours->push_back(c);
            }
        }
    }
    return true;
}

bool allKnown(const std::vector<uint32_t>& known, const std::vector<uint32_t>& wanted) {
    std::unordered_map<uint32_t, int> seen;
    for (uint32_t c : known) seen.emplace(c, 0);
    for (uint32_t c : wanted)
        if (!seen.count(c)) return false;
    return true;
}

int writeFrame(GifWriter* w, const RgbFrame& frame, int delay, char* message, size_t size) {
    // The rectangle that differs from what is already shown; an unchanged
    // frame still gets one pixel so that every frame keeps its own delay.
    int32_t left = 0, top = 0, right = w->width - 1, bottom = w->height - 1;
    if (w->started) {
        left = w->width;
        top = w->height;
        right = bottom = -1;
        // Grows the changed rectangle over every row that differs; unchanged rows between changed
        // ones still fall inside it.
        for (int32_t y = 0; y < w->height; ++y) {
            const size_t row = size_t(y) * size_t(w->width) * 3;
            const uint8_t* a = frame.pixels.data() + row;
            const uint8_t* b = w->canvas.data() + row;
            if (std::memcmp(a, b, size_t(w->width) * 3) == 0) continue;
            // The row differs somewhere, so both scans stop inside it: x0 at the first differing
            // pixel from the left, x1 at the first from the right.
            int32_t x0 = 0, x1 = w->width - 1;
            while (std::memcmp(a + size_t(x0) * 3, b + size_t(x0) * 3, 3) == 0) ++x0;
            while (std::memcmp(a + size_t(x1) * 3, b + size_t(x1) * 3, 3) == 0) --x1;
            if (x0 < left) left = x0;
            if (x1 > right) right = x1;
            if (y < top) top = y;
            bottom = y;
        }
        // Nothing differs: falls back to the single pixel at 0,0.
        if (right < 0) left = top = right = bottom = 0;
    }
    // Example: changes in row 3 at columns 4 to 9 and in row 5 at columns 2 to 6 give left 2, top
    // 3, 8 wide and 3 high.
    const int32_t width = right - left + 1, height = bottom - top + 1;

    std::vector<uint32_t> colours;
    // exact when the rectangle has at most 256 distinct colours; otherwise every pixel is coded
    // with reducedIndex.
    const bool exact = collectColours(frame, left, top, width, height, &colours, 256);
    const std::vector<uint32_t>* palette = nullptr;  // null: the global map
    std::vector<uint32_t> reducedPalette;
    if (!exact) {
        ++w->reduced;
        for (int i = 0; i < 256; ++i) reducedPalette.push_back(reducedColour(i));
    }
    // The first frame covers the whole screen and sets the global palette, which later frames
    // reuse when it holds all their colours.
    if (!w->started) {
        w->globalColours = exact ? colours : reducedPalette;
        w->localColours = w->globalColours;
        ColorMapObject* map = makeMap(w->globalColours);
        if (!map) {
            setMessage(message, size, "out of memory", nullptr);
            return 0;
        }
        int status = EGifPutScreenDesc(w->file, w->width, w->height, 8, 0, map);
        GifFreeMapObject(map);
        if (status == GIF_ERROR) {
            gifReason(message, size, "cannot write the GIF header", w->file->Error);
            return 0;
        }
        // Loop for ever (the NETSCAPE2.0 application extension).
        static const GifByteType loopId[] = "NETSCAPE2.0";
        static const GifByteType loopCount[] = {1, 0, 0};
        // The identifier block is 11 bytes, leaving out the string's terminating zero; the loop
        // block is sub-block 1 with a 16-bit count of 0.
        if (EGifPutExtensionLeader(w->file, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(w->file, 11, loopId) == GIF_ERROR ||
            EGifPutExtensionBlock(w->file, 3, loopCount) == GIF_ERROR ||
            EGifPutExtensionTrailer(w->file) == GIF_ERROR) {
            gifReason(message, size, "cannot write the GIF header", w->file->Error);
            return 0;
        }
        // Starts black, but the first frame's full rectangle overwrites all of it below.
        w->canvas.assign(frame.pixels.size(), 0);
        w->started = true;
    } else if (!exact) {
        palette = &reducedPalette;
    } else if (!allKnown(w->globalColours, colours)) {
        std::vector<uint32_t> grown = w->localColours;
        if (collectColours(frame, left, top, width, height, &grown, 256))
            w->localColours = grown;
        else
            w->localColours = colours;
        palette = &w->localColours;
    }
    // Maps each index back to its colour, for the lookup below and for updating the canvas.
    const std::vector<uint32_t>& used = palette ? *palette : w->globalColours;

    GraphicsControlBlock control;
    // DISPOSE_DO_NOT keeps each frame on screen, so a later rectangle paints over the earlier
    // picture, as the canvas assumes.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t extensionSize = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(w->file, GRAPHICS_EXT_FUNC_CODE, int(extensionSize), extension) ==
        GIF_ERROR) {
        gifReason(message, size, "cannot write a GIF frame", w->file->Error);
        return 0;
    }
    ColorMapObject* map = palette ? makeMap(*palette) : nullptr;
    if (palette && !map) {
        setMessage(message, size, "out of memory", nullptr);
        return 0;
    }
    // giflib forgets (without freeing) the previous frame's local map when a
    // frame comes without one; free it here first.
    if (!map && w->file->Image.ColorMap) {
        GifFreeMapObject(w->file->Image.ColorMap);
        w->file->Image.ColorMap = nullptr;
    }
    // Not interlaced, so lines are written top to bottom as the loop below sends them.
    const int status = EGifPutImageDesc(w->file, left, top, width, height, false, map);
    if (map) GifFreeMapObject(map);
    if (status == GIF_ERROR) {
        gifReason(message, size, "cannot write a GIF frame", w->file->Error);
        return 0;
    }

    std::unordered_map<uint32_t, GifByteType> index;
    for (size_t i = 0; i < used.size(); ++i) index.emplace(used[i], GifByteType(i));
    w->line.resize(size_t(width));
    for (int32_t y = top; y <= bottom; ++y) {
        const size_t row = (size_t(y) * size_t(w->width) + size_t(left)) * 3;
        const uint8_t* p = frame.pixels.data() + row;
        uint8_t* shown = w->canvas.data() + row;
        uint32_t lastColour = 0xFFFFFFFFu;
        GifByteType lastIndex = 0;
        for (int32_t x = 0; x < width; ++x, p += 3, shown += 3) {
            GifByteType i;
            if (!exact) {
                i = reducedIndex(p);
            } else {
                const uint32_t colour = packColour(p);
                if (colour != lastColour) {
                    lastColour = colour;
                    // The lookup always finds the colour: for exact frames the chosen palette
                    // holds every colour of the rectangle.
                    lastIndex = index[colour];
                }
                i = lastIndex;
            }
            w->line[size_t(x)] = i;
            // The canvas takes the palette colour, not the source pixel, so in reduced frames the
            // next comparison is against what the viewer really shows.
            const uint32_t c = used[i];
            shown[0] = uint8_t(c >> 16);
            shown[1] = uint8_t(c >> 8);
            shown[2] = uint8_t(c);
        }
        if (EGifPutLine(w->file, w->line.data(), width) == GIF_ERROR) {
            gifReason(message, size, "cannot write a GIF frame", w->file->Error);
            return 0;
        }
    }
    return 1;
}

int writePending(GifWriter* w, int64_t endMs, char* message, size_t size) {
    // Clears hasPending before writing, so a frame that failed is not written again by gifClose.
    if (!w->hasPending) return 1;
    const int delay = gifFrameDelay(w->pendingMs, endMs);
    w->hasPending = false;
    return writeFrame(w, w->pending, delay, message, size);
}

}  // namespace

GifWriter* gifOpen(const char* path, int32_t width, int32_t height, char* message,
                   size_t messageSize) {
    // GIF sides are 16-bit fields.
    if (width < 1 || height < 1 || width > 65535 || height > 65535) {
        setMessage(message, messageSize, "a GIF side must be 1 to 65535 pixels", nullptr);
        return nullptr;
    }
    // Opened here rather than by giflib, which would make the file private
    // to its owner.
    OutputFile output;
    if (!openOutputFile(path, &output, message, messageSize)) return nullptr;
    int error = 0;
    GifFileType* file = EGifOpenFileHandle(output.descriptor, &error);
    if (!file) {
        closeOutputDescriptor(&output);
        discardOutputFile(&output);
        char text[300];
        std::snprintf(text, sizeof text, "cannot create %s", path);
        gifReason(message, messageSize, text, error);
        return nullptr;
    }
    // Selects GIF89a, the version that holds the graphics control and application extensions used
    // here.
    EGifSetGifVersion(file, true);
    GifWriter* writer = new GifWriter;
    writer->file = file;
    writer->output = output;
    writer->width = width;
    writer->height = height;
    return writer;
}

int gifAddFrame(GifWriter* writer, const RgbFrame& frame, int64_t timeMs, char* message,
                size_t messageSize) {
    if (frame.width != writer->width || frame.height != writer->height) {
        setMessage(message, messageSize, "GIF frame of the wrong size", nullptr);
        return 0;
    }
    // The previous frame is written first, with its delay ending at timeMs.
    if (!writePending(writer, timeMs, message, messageSize)) return 0;
    writer->pending.width = frame.width;
    writer->pending.height = frame.height;
    // Copied into the writer, so the caller can reuse its frame.
    writer->pending.pixels = frame.pixels;
    writer->pendingMs = timeMs;
    writer->hasPending = true;
    return 1;
}

int gifClose(GifWriter* writer, int64_t endMs, char* message, size_t messageSize) {
    int ok = writePending(writer, endMs, message, messageSize);
    // No frame was written, so there is no header either.
    if (ok && !writer->started) {
        setMessage(message, messageSize, "a GIF needs at least one frame", nullptr);
        ok = 0;
    }
    int error = 0;
    // Closed even after a failure, so the handle is released; only the first reason is reported.
    if (EGifCloseFile(writer->file, &error) == GIF_ERROR && ok) {
        gifReason(message, messageSize, "cannot finish the GIF", error);
        ok = 0;
    }
    if (ok)
        ok = finishOutputFile(&writer->output, message, messageSize);
    else
        discardOutputFile(&writer->output);
    delete writer;
    return ok;
}

void gifDiscard(GifWriter* writer) {
    int error = 0;
    // Close errors are ignored, since the file is removed anyway.
    EGifCloseFile(writer->file, &error);
    discardOutputFile(&writer->output);
    delete writer;
}

int64_t gifReducedFrames(const GifWriter* writer) { return writer->reduced; }

#else

bool gifAvailable() { return false; }

// Only makes the pointer type complete; the stub gifOpen never creates one.
struct GifWriter {
    int unused;
};

GifWriter* gifOpen(const char*, int32_t, int32_t, char* message, size_t messageSize) {
    setMessage(message, messageSize, "this build has no GIF support (giflib was not found)",
               nullptr);
    return nullptr;
}
int gifAddFrame(GifWriter*, const RgbFrame&, int64_t, char*, size_t) { return 0; }
// The stub gifOpen returns null, so writer is null here unless made elsewhere; deleting null does
// nothing.
int gifClose(GifWriter* writer, int64_t, char*, size_t) {
    delete writer;
    return 0;
}
void gifDiscard(GifWriter* writer) { delete writer; }
int64_t gifReducedFrames(const GifWriter*) { return 0; }

#endif
