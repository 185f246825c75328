// maze-present-pixels: how many pixels the engine hands its presenter a
// second, run as the saver runs it: 200 ticks a second and one presentation
// per display refresh (the ticks due since the last one, then presentFrame),
// with the saver's limit on one presentation's pixels. It counts, not
// times: the figures are the same on any machine.
//
// For each size it prints the presentations, the areas handed over and the
// pixels a second in them; the pixels a second that one rectangle around
// each presentation's areas would have been; and the same without the
// presentations that carry a whole new maze (the restarts), which are the
// same for any way of presenting.
//
// Usage: maze-present-pixels [--size WxH]... [--seed N] [--seconds N] [--refresh HZ]
//   defaults: --size 3840x2160 --size 7680x4320 --seed 1700000997 --seconds 200 --refresh 60
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/decimal.h"
#include "maze/maze.h"

namespace {

const char usage[] =
    "usage: maze-present-pixels [--size WxH]... [--seed N] [--seconds N] [--refresh HZ]\n";

int badValue(const char* option, const char* wanted, const char* value) {
    fprintf(stderr, "maze-present-pixels: %s wants %s, not '%s'\n", option, wanted, value);
    return 2;
}

int64_t areaOf(const FrameArea& a) {
    return a.empty() ? 0 : int64_t(a.right - a.left + 1) * int64_t(a.bottom - a.top + 1);
}

// What one presentation handed over.
struct Presentation {
    int64_t areas = 0, pixels = 0;
    FrameArea around{0, 0, -1, -1};
};

void countArea(MazeDevice device, const MazeFrame&, const FrameArea& area) {
    Presentation& p = *static_cast<Presentation*>(device);
    if (area.empty()) return;
    ++p.areas;
    p.pixels += areaOf(area);
    p.around = p.around.joined(area);
}

struct Totals {
    int64_t presentations = 0, areas = 0, pixels = 0, boxPixels = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<int32_t, int32_t>> sizes;
    uint32_t seed = 1700000997u;
    uint64_t seconds = 200, refresh = 60;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const bool known = !strcmp(option, "--size") || !strcmp(option, "--seed") ||
                           !strcmp(option, "--seconds") || !strcmp(option, "--refresh");
        if (!known || i + 1 >= argc) {
            fputs(usage, stderr);
            return 2;
        }
        const char* value = argv[++i];
        uint64_t n = 0;
        if (!strcmp(option, "--size")) {
            uint64_t w = 0, h = 0;
            if (!parseSize(value, maxMazeSide, &w, &h))
                return badValue(option, "WxH with each side 1 to 32767", value);
            sizes.push_back({int32_t(w), int32_t(h)});
        } else if (!strcmp(option, "--seed")) {
            if (!parseDecimal(value, 0, 4294967295u, &n))
                return badValue(option, "a seed from 0 to 4294967295", value);
            seed = uint32_t(n);
        } else if (!strcmp(option, "--seconds")) {
            if (!parseDecimal(value, 1, 100000, &seconds))
                return badValue(option, "a number from 1 to 100000", value);
        } else if (!parseDecimal(value, 1, 200, &refresh)) {
            return badValue(option, "a rate from 1 to 200", value);
        }
    }
    if (sizes.empty()) sizes = {{3840, 2160}, {7680, 4320}};
    // The saver's tick and its limit on one presentation (host/saver.h).
    const int64_t ticksPerSecond = 200, pixelLimit = int64_t(1) << 21;
    printf("seed %" PRIu32 ", %" PRIu64 " s at %" PRId64 " ticks/s, %" PRIu64
           " presentations/s at most\n",
           seed, seconds, ticksPerSecond, refresh);
    for (const auto& size : sizes) {
        MazeEngine engine;
        engine.framePresenter = countArea;
        engine.presentPixelLimit = pixelLimit;
        if (!engine.setUp(size.first, size.second, MazeView::fullScreen, seed)) {
            fprintf(stderr, "maze-present-pixels: no memory for %dx%d\n", int(size.first),
                    int(size.second));
            return 1;
        }
        Totals all, quiet;
        int64_t ticks = 0;
        bool toPresent = false;
        const int64_t totalTicks = int64_t(seconds) * ticksPerSecond;
        for (int64_t period = 0; ticks < totalTicks; ++period) {
            // The ticks due by the end of this refresh period, then one
            // presentation of what they changed.
            const int64_t due = std::min<int64_t>(
                (period + 1) * ticksPerSecond / int64_t(refresh), totalTicks);
            for (; ticks < due; ++ticks) toPresent = engine.advanceTick() || toPresent;
            if (!toPresent) continue;
            toPresent = false;
            // A new maze goes out in bands (its whole frame is over the
            // limit): those presentations are the same whatever is
            // presented how.
            const bool bandsBefore = !engine.pendingArea().empty();
            Presentation p;
            engine.presentFrame(&p);
            const bool newMaze = bandsBefore || !engine.pendingArea().empty();
            Totals* into[2] = {&all, &quiet};
            for (Totals* t : into) {
                if (t == &quiet && newMaze) continue;
                ++t->presentations;
                t->areas += p.areas;
                t->pixels += p.pixels;
                t->boxPixels += areaOf(p.around);
            }
        }
        const double s = double(seconds);
        printf("%dx%d (corridor %d, %" PRIu64 " restarts): %" PRId64 " presentations, %.2f areas each;"
               " %.0f pixels/s in areas, %.0f in one rectangle each\n",
               int(size.first), int(size.second), int(engine.mazeState.corridorWidth),
               engine.restarts(), all.presentations,
               all.presentations ? double(all.areas) / double(all.presentations) : 0.0,
               double(all.pixels) / s, double(all.boxPixels) / s);
        printf("  without new mazes: %" PRId64 " presentations, %.2f areas each; %.0f pixels/s in"
               " areas, %.0f in one rectangle each\n",
               quiet.presentations,
               quiet.presentations ? double(quiet.areas) / double(quiet.presentations) : 0.0,
               double(quiet.pixels) / s, double(quiet.boxPixels) / s);
        engine.releaseImages();
    }
    return 0;
}
