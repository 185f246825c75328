// maze-seeding-bench: large screens. Three measurements (figures in
// bench/README.md):
//   startmaze  the time of one startMaze and its direction draws at 3840 x 2160,
//              5120 x 2880 and 7680 x 4320 for seeds of 5-pixel corridors
//              (median, p99, max; draws per second)
//   ready      at 3840 x 2160, whether the next maze, seeded while the walker
//              walks, would be ready by the restart: its seeding time against
//              the walk's ticks at the saver's 5 ms
//   saver      the saver on the headless backend with a virtual screen of that
//              size and threads in real time: how long the window takes to
//              appear, the longest single tick message, how long the restart
//              tick takes, and the time from a key press (during a seeding
//              and after it) to the window being gone
// Usage: maze-seeding-bench [startmaze|ready|saver]... [--seeds A,B,...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/decimal.h"
#include "host/session.h"
#include "maze/maze.h"
#include "platform/headless.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Size {
    int width, height;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t index = size_t(p * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

void startMazeTimes(const std::vector<uint32_t>& seeds) {
    printf("startmaze: one startMaze per seed (5-pixel corridors), budget 2^31 draws\n");
    for (Size size : {Size{3840, 2160}, Size{5120, 2880}, Size{7680, 4320}}) {
        std::vector<double> times;
        uint64_t draws = 0;
        double total = 0;
        int spent = 0;
        for (uint32_t seed : seeds) {
            MazeEngine engine;
            engine.setUpAwaiting(size.width, size.height, MazeView::fullScreen, seed);
            const uint64_t before = engine.directionDraws;
            const Clock::time_point start = Clock::now();
            engine.startMaze();
            const double seconds = secondsSince(start);
            times.push_back(seconds);
            total += seconds;
            draws += engine.directionDraws - before;
            spent += engine.seedBudgetSpent;
            printf("  %dx%d seed %u: corridor %d, %.3f s, %llu draws%s\n", size.width, size.height,
                   seed, engine.mazeState.corridorWidth, seconds,
                   (unsigned long long)(engine.directionDraws - before),
                   engine.seedBudgetSpent ? ", budget spent" : "");
            fflush(stdout);
        }
        printf("  %dx%d: median %.3f s, p99 %.3f s, max %.3f s; %.3g draws/s; budget spent %d of %zu\n",
               size.width, size.height, percentile(times, 0.5), percentile(times, 0.99),
               percentile(times, 1.0), total > 0 ? double(draws) / total : 0.0, spent,
               seeds.size());
    }
}

void readyInTime(const std::vector<uint32_t>& seeds) {
    printf("ready: 3840x2160, the next maze seeded during the walk-out\n");
    int ready = 0, restarts = 0;
    for (uint32_t seed : seeds) {
        MazeEngine engine, next;
        engine.setUp(3840, 2160, MazeView::fullScreen, seed);
        for (int maze = 0; maze < 2; ++maze) {
            while (engine.phase() != MazePhase::walking) engine.mazeTick(nullptr);
            engine.prepareNext(next);
            const Clock::time_point start = Clock::now();
            next.startMaze();
            const double seeding = secondsSince(start);
            int64_t walkTicks = 0;
            while (engine.phase() == MazePhase::walking) {
                engine.mazeTick(nullptr);
                ++walkTicks;
            }
            const double walk = double(walkTicks) * 0.005;
            ++restarts;
            ready += seeding <= walk;
            printf("  seed %u maze %d: next seeded in %.3f s, walk-out %lld ticks = %.1f s: %s\n",
                   seed, maze + 1, seeding, (long long)walkTicks, walk,
                   seeding <= walk ? "ready" : "late");
            fflush(stdout);
        }
        engine.releaseImages();
        next.releaseImages();
    }
    printf("  ready in time: %d of %d restarts\n", ready, restarts);
}

// The longest tick of each kind, in seconds.
struct Longest {
    double taking = 0;      // the tick that takes a seeded maze and shows it whole
    double completing = 0;  // the tick that completes and solves the maze
    double other = 0;       // building, walking, waiting
    int64_t over5ms = 0;    // ticks over the 5 ms goal
    double all() const { return std::max({taking, completing, other}); }
};

// Runs the saver's timer until the predicate holds, timing each tick by kind.
// False when it did not happen in maxTicks.
template <typename Done>
bool tickUntil(const SaverSession& session, Done done, int64_t maxTicks, Longest* longest,
               int64_t* ticks) {
    for (int64_t i = 0; i < maxTicks; ++i) {
        if (done()) return true;
        const bool awaiting = session.saverEngine.phase() == MazePhase::awaitingMaze;
        const MazePhase phase = session.saverEngine.phase();
        const Clock::time_point start = Clock::now();
        headlessRunFor(5);
        const double seconds = secondsSince(start);
        double* kind = &longest->other;
        if (awaiting && session.saverEngine.phase() != MazePhase::awaitingMaze) kind = &longest->taking;
        else if (phase == MazePhase::building && session.saverEngine.phase() != MazePhase::building) kind = &longest->completing;
        *kind = std::max(*kind, seconds);
        longest->over5ms += seconds > 0.005;
        ++*ticks;
    }
    return done();
}

void saverRuns(const std::vector<uint32_t>& seeds) {
    printf("saver: headless backend, virtual screen, threads in real time\n");
    for (Size size : {Size{3840, 2160}, Size{7680, 4320}}) {
        for (uint32_t seed : seeds) {
            headlessStart();
            // A display that shows every tick: one timer message runs one
            // tick, so each tick is timed on its own.
            headlessSetRefreshRate(200);
            headlessSetThreadLooks(-1);
            headlessSetScreenSize(size.width, size.height);
            SaverSession session;
            session.saverSeed = [seed] { return seed; };
            session.saverMode = 2;
            Clock::time_point start = Clock::now();
            if (session.createSaverWindow(0) != 0) {
                printf("  %dx%d seed %u: no window\n", size.width, size.height, seed);
                continue;
            }
            const double appear = secondsSince(start);
            HWND window = session.saverWindow;
            // A key during the first seeding.
            headlessRunFor(50);
            const bool seeding = session.saverEngine.phase() == MazePhase::awaitingMaze;
            start = Clock::now();
            headlessInput(WM_KEYDOWN, 'A', 0);
            headlessPump();
            const double closeSeeding = secondsSince(start);
            const bool closed = IsWindow(window) == FALSE;

            // Again, through a whole maze life to the restart and past it.
            headlessStart();
            headlessSetRefreshRate(200);
            headlessSetThreadLooks(-1);
            headlessSetScreenSize(size.width, size.height);
            SaverSession running;
            running.saverSeed = [seed] { return seed; };
            running.saverMode = 2;
            running.createSaverWindow(0);
            window = running.saverWindow;
            // The new window is painted black first (on this backend a fill
            // of the whole virtual screen, on X11 one request).
            start = Clock::now();
            headlessRunFor(5);
            const double firstTick = secondsSince(start);
            Longest longest;
            double restartTick = 0;
            int64_t ticks = 0, waiting = 0;
            tickUntil(running, [&running] { return running.saverEngine.phase() != MazePhase::awaitingMaze; }, 100000000, &longest, &waiting);
            tickUntil(running, [&running] { return running.saverEngine.phase() == MazePhase::walking; }, 100000000, &longest, &ticks);
            tickUntil(running, [&running] { return running.saverEngine.phase() != MazePhase::walking; }, 100000000, &longest, &ticks);
            // The restart: the tick that took the prepared maze, or the ones
            // that waited for it.
            int64_t restartWaits = 0;
            const Clock::time_point restartStart = Clock::now();
            tickUntil(running, [&running] { return running.saverEngine.phase() != MazePhase::awaitingMaze; }, 100000000, &longest, &restartWaits);
            restartTick = restartWaits == 0 ? 0 : secondsSince(restartStart);
            int64_t after = 0;
            tickUntil(running, [] { return false; }, 200, &longest, &after);
            start = Clock::now();
            headlessInput(WM_KEYDOWN, 'A', 0);
            headlessPump();
            const double closeRunning = secondsSince(start);
            printf("  %dx%d seed %u: window in %.1f ms; key during the first seeding%s: closed %s in "
                   "%.1f ms; %lld ticks of a whole life (%lld waiting for the first maze, %lld at "
                   "the restart for %.3f s); longest tick %.2f ms (taking a seeded maze %.2f, "
                   "completing %.2f, any other %.2f), %lld ticks over 5 ms; first tick (the "
                   "window painted black) %.1f ms; key while running: closed in %.1f ms\n",
                   size.width, size.height, seed, appear * 1000, seeding ? "" : " (already seeded)",
                   closed ? "yes" : "NO", closeSeeding * 1000, (long long)ticks,
                   (long long)waiting, (long long)restartWaits, restartTick, longest.all() * 1000,
                   longest.taking * 1000, longest.completing * 1000, longest.other * 1000,
                   (long long)longest.over5ms, firstTick * 1000, closeRunning * 1000);
            fflush(stdout);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<uint32_t> seeds = {1767000746u, 1767000747u, 1767000748u, 1767000749u};
    std::vector<std::string> parts;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--seeds") && i + 1 < argc) {
            seeds.clear();
            const std::string list = argv[++i];
            for (size_t start = 0;;) {
                const size_t comma = list.find(',', start);
                const std::string item = list.substr(start, comma - start);
                uint64_t seed = 0;
                if (!parseDecimal(item.c_str(), 0, 4294967295u, &seed)) {
                    fprintf(stderr, "maze-seeding-bench: --seeds wants numbers 0 to 4294967295 "
                                    "separated by commas, not '%s'\n", list.c_str());
                    return 2;
                }
                seeds.push_back(uint32_t(seed));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (!strcmp(argv[i], "startmaze") || !strcmp(argv[i], "ready") ||
                   !strcmp(argv[i], "saver")) {
            parts.push_back(argv[i]);
        } else {
            fprintf(stderr, "usage: maze-seeding-bench [startmaze|ready|saver]... [--seeds A,B,...]\n");
            return 2;
        }
    }
    if (parts.empty()) parts = {"startmaze", "ready", "saver"};
    for (const std::string& part : parts) {
        if (part == "startmaze") startMazeTimes(seeds);
        if (part == "ready") readyInTime(seeds);
        if (part == "saver") saverRuns(seeds);
    }
    return 0;
}
