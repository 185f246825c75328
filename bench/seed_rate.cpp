// maze-seed-rate: how fast startMaze seeds a new maze, in direction draws per
// second, over a range of seeds at one window size. The number and order of
// draws are fixed by the seed, so the draw rate is what an engine can
// improve; the hardest mazes (5-pixel corridors at 4K) need up to 10^9.
//
// Usage: maze-seed-rate [--size WxH] [--first SEED] [--count N] [--corridor W]
//   --corridor W keeps only seeds whose first maze has that corridor width.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/decimal.h"
#include "maze/maze.h"

namespace {

const char usage[] =
    "usage: maze-seed-rate [--size WxH] [--first SEED] [--count N] [--corridor W]\n";

int badValue(const char* option, const char* wanted, const char* value) {
    fprintf(stderr, "maze-seed-rate: %s wants %s, not '%s'\n", option, wanted, value);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 3840, height = 2160, corridor = 0;
    uint32_t first = 1700000000u;
    int count = 20;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const bool known = !strcmp(option, "--size") || !strcmp(option, "--first") ||
                           !strcmp(option, "--count") || !strcmp(option, "--corridor");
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
            width = int(w);
            height = int(h);
        } else if (!strcmp(option, "--first")) {
            if (!parseDecimal(value, 0, 4294967295u, &n))
                return badValue(option, "a seed from 0 to 4294967295", value);
            first = uint32_t(n);
        } else if (!strcmp(option, "--count")) {
            if (!parseDecimal(value, 1, 1000000, &n))
                return badValue(option, "a number from 1 to 1000000", value);
            count = int(n);
        } else {
            if (!parseDecimal(value, 1, maxMazeSide, &n))
                return badValue(option, "a corridor width from 1 to 32767", value);
            corridor = int(n);
        }
    }
    // One engine seeds the mazes; another, without images, only lays out
    // first mazes to pick seeds by corridor width.
    static MazeEngine engine, layout;
    if (!engine.setUp(width, height, MazeView::fullScreen, first)) {
        fprintf(stderr, "maze-seed-rate: cannot create %dx%d images\n", width, height);
        return 2;
    }
    layout.setUp(width, height, MazeView::fullScreen, first, false);
    uint64_t allDraws = 0;
    double allSeconds = 0;
    std::vector<double> rates;
    int done = 0;
    for (uint32_t seed = first; done < count; ++seed) {
        if (corridor) {
            layout.setRandomState(seed);
            layout.layoutMaze();
            if (layout.mazeState.corridorWidth != corridor) continue;
        }
        engine.setRandomState(seed);
        const uint64_t before = engine.directionDraws;
        const auto start = std::chrono::steady_clock::now();
        engine.startMaze();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const uint64_t draws = engine.directionDraws - before;
        printf("seed %u corridor %d draws %llu time %.3f ms rate %.3g draws/s\n", seed,
               engine.mazeState.corridorWidth, static_cast<unsigned long long>(draws), seconds * 1e3,
               seconds > 0 ? double(draws) / seconds : 0.0);
        allDraws += draws;
        allSeconds += seconds;
        ++done;
    }
    printf("%dx%d, %d seeds: %llu draws in %.3f s, %.3g draws per second overall "
           "(time includes clearing both images and drawing the walls)\n",
           width, height, done, static_cast<unsigned long long>(allDraws), allSeconds,
           allSeconds > 0 ? double(allDraws) / allSeconds : 0.0);
    return 0;
}
