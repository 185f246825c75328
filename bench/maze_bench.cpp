// maze-bench: time per tick of the maze engine over whole maze lives, run as
// the saver window runs it (window-creation start, then one tick at a time),
// for fixed seeds at full-screen sizes. Every tick is timed on its own and
// classed by what it did: seeding (startMaze at window creation or on the
// restart tick), wall walk, completion, walker.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/decimal.h"
#include "maze/literal/literal_engine.h"
#include "maze/maze.h"

namespace {

// The numeric values travel through the pipe as Record::kind and index kindNames, so the order
// here must match the names below; kindCount is both that array's length and the loop bound in
// printKinds.
enum TickKind { kindSeeding, kindWallWalk, kindCompletion, kindWalker, kindCount };
const char* const kindNames[kindCount] = {"seeding", "wall walk", "completion", "walker"};

// Pairs the label printed in every report with the method table childRun gives the MazeEngine.
struct Engine {
    const char* name;
    const MazeMethods* methods;
};
// The index order matters: useEngine, engineSeconds and complete use 0 for the first entry and 1
// for the second, and the closing comparison reads index 0 as current and 1 as literal.
const Engine engines[] = {
    {"current", &recordMethods},
    {"literal", &literal::methods},
};

struct Size {
    int32_t width, height;
};

// Seeds are clock readings (the generator starts from time()). Their first
// full-screen corridors are 35, 31, 15 and 11; none is 5, whose 4K maze
// takes hours to seed with the literal engine.
const uint32_t defaultSeeds[] = {1700000997u, 1700000000u, 1700004985u, 1700002991u};

// One tick's duration as the child measured it around startMaze or mazeTick, tagged with how that
// tick was classed.
struct Sample {
    int64_t nanoseconds;
    TickKind kind;
};

// All zeros when there are no samples; worst is the kind of the slowest tick.
struct Stats {
    int64_t count = 0, median = 0, p99 = 0, max = 0;
    TickKind worst = kindSeeding;
};

// Takes the samples by value, so sorting never reorders the caller's vector.
Stats summarize(std::vector<Sample> samples) {
    Stats s;
    if (samples.empty()) return s;
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.nanoseconds < b.nanoseconds; });
    const size_t n = samples.size();
    s.count = int64_t(n);
    // Lower median: with 4 samples this reads index 1, the second smallest.
    s.median = samples[(n - 1) / 2].nanoseconds;
    // Nearest rank: the smallest value with at least 99 % of ticks at or below it.
    s.p99 = samples[(99 * n + 99) / 100 - 1].nanoseconds;
    s.max = samples.back().nanoseconds;
    s.worst = samples.back().kind;
    return s;
}

// Nanoseconds as milliseconds with three decimals: 1234567 ns prints as 1.235.
std::string milliseconds(int64_t ns) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(ns) / 1e6);
    return text;
}

// A presenter that discards every frame, so the timings cover the engine's own work and no
// display.
void presentNothing(MazeDevice, const MazeFrame&, const FrameArea&) {}

// The steady clock is not moved by wall-clock changes; only differences between readings mean
// anything.
int64_t now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Filled by runOne from the child's records; samples also holds the untimed-by-the-timer
// window-creation seeding sample.
struct RunResult {
    std::vector<Sample> samples;
    // The corridor width right after the timed startMaze, as recordCorridor reports it.
    int32_t firstCorridor = 0;
    // Number of samples minus the window-creation seeding sample, never below zero.
    int64_t ticks = 0;
    int64_t mazes = 0;  // maze lives walked out
    bool outOfTime = false;
    bool killed = false;   // a single tick ran far past the budget and was stopped
    bool created = true;   // the images could be created
    std::string where;     // what the run was doing when it stopped
    double seconds = 0;
};

// How far the build or walk under way had got, for the coverage report.
std::string progressText(const MazeEngine& engine) {
    const MazeState& s = engine.mazeState;
    char text[160];
    if (engine.phase() == MazePhase::walking) {
        std::snprintf(text, sizeof text, "walking (corridor %d)", int(s.corridorWidth));
    } else {
        // Interior posts are those between cells: (columns - 1) × (rows - 1).
        const int64_t posts = int64_t(s.columns - 1) * (s.rows - 1);
        int64_t done = posts;
        // While the scan is still inside the interior, the done count comes from its grid
        // position: row (scanY - marginY) / cellPitch - 1 times the posts per row, plus column
        // (scanX - marginX) / cellPitch - 1. With pitch 10, zero margins, 5 columns and the scan
        // at (20, 30): 2 × 4 + 1 = 9. Past the last interior row, or with no pitch yet, every post
        // counts as done.
        if (s.cellPitch > 0 && s.scanY < s.marginY + s.mazeHeight - 1)
            done = int64_t((s.scanY - s.marginY) / s.cellPitch - 1) * (s.columns - 1) +
                   (s.scanX - s.marginX) / s.cellPitch - 1;
        std::snprintf(text, sizeof text,
                      "building (corridor %d, scan at interior post %" PRId64 " of %" PRId64 ")",
                      int(s.corridorWidth), done, posts);
    }
    return text;
}

// A run goes on in a child process that reports every tick through a pipe,
// so that a tick running far past the budget (a literal 4K build can spend
// minutes in one wall walk) can be stopped from outside.
enum RecordType { recordStart, recordDone, recordCorridor, recordMazes, recordEnd };
// Sent as the kind of a recordEnd; runOne maps it onto outOfTime, created and where.
enum EndReason { endFinished, endOutOfTime, endNoMaze, endNoImages };

// Fixed size, so the parent cuts the byte stream into records by size alone, however reads split
// it.
struct Record {
    int32_t type;
    int32_t kind;
    int64_t value;
    // snprintf keeps at most 111 characters plus the terminator.
    char text[112];
};

void sendRecord(int fd, int32_t type, int32_t kind, int64_t value, const std::string& text = "") {
    Record r;
    // Zeroes the padding and the unused text too, so every byte sent is defined.
    std::memset(&r, 0, sizeof r);
    r.type = type;
    r.kind = kind;
    r.value = value;
    std::snprintf(r.text, sizeof r.text, "%s", text.c_str());
    const char* p = reinterpret_cast<const char*>(&r);
    size_t left = sizeof r;
    // Loops over short writes; any failure ends the child at once with _exit, skipping exit
    // handlers and stdio flushing.
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n <= 0) _exit(1);
        p += n;
        left -= size_t(n);
    }
}

// Classes a tick before it runs, from the state alone: a walking step is seeding only if it takes
// the walker past the restart bound, and a build tick is a wall walk while the scan is above the
// last interior row, completion after it.
TickKind kindBeforeTick(const MazeEngine& engine) {
    const MazeState& s = engine.mazeState;
    if (engine.phase() == MazePhase::walking) {
        // The step that carries the walker past the restart bound also
        // starts the next maze.
        int32_t x = s.walkerX, y = s.walkerY;
        if (s.walkerStepsLeft != 0) {
            // Directions as this code reads them: 1 is +x, 3 is -x, 2 is +y, 4 is -y; with no
            // steps left the current position is tested.
            x += s.walkerDirection == 1 ? 1 : s.walkerDirection == 3 ? -1 : 0;
            y += s.walkerDirection == 2 ? 1 : s.walkerDirection == 4 ? -1 : 0;
        }
        const bool restarts = x > s.marginX + s.mazeWidth + 1 || y > s.marginY + s.mazeHeight + 1;
        return restarts ? kindSeeding : kindWalker;
    }
    return s.scanY < s.marginY + s.mazeHeight - 1 ? kindWallWalk : kindCompletion;
}

void childRun(const Engine& engine, Size size, uint32_t seed, int64_t mazes, double budget,
              int fd) {
    // The engine is set up once untimed (images created, a first maze
    // started), then the window-creation start is timed as startMaze alone
    // from the same seed.
    static MazeEngine maze;
    maze.methods = engine.methods;
    maze.framePresenter = presentNothing;
    if (!maze.setUp(size.width, size.height, MazeView::fullScreen, seed)) {
        sendRecord(fd, recordEnd, endNoImages, 0);
        return;
    }
    // The budget is counted from here, so the untimed setUp is not charged to it; the parent's
    // hard deadline runs from the fork and does include it.
    const int64_t deadline = now() + int64_t(budget * 1e9);
    sendRecord(fd, recordStart, kindSeeding, 0);
    // Resetting the generator makes the timed start draw the same random sequence as the untimed
    // one setUp made.
    maze.setRandomState(seed);
    int64_t t0 = now();
    maze.startMaze();
    sendRecord(fd, recordDone, kindSeeding, now() - t0);
    sendRecord(fd, recordCorridor, 0, maze.mazeState.corridorWidth);
    int64_t restarts = 0;
    for (;;) {
        // Lives are counted by restarts, so the run ends right after the tick that began the next
        // maze.
        if (restarts >= mazes) {
            sendRecord(fd, recordEnd, endFinished, 0);
            return;
        }
        // Checked only between ticks: one long tick can overrun the budget, which the parent
        // handles.
        if (now() >= deadline) {
            sendRecord(fd, recordEnd, endOutOfTime, 0, progressText(maze));
            return;
        }
        // A build that cannot grow would otherwise spin without progress.
        if (maze.phase() != MazePhase::walking && !maze.mazeCanGrow()) {
            sendRecord(fd, recordEnd, endNoMaze, 0);
            return;
        }
        TickKind kind = kindBeforeTick(maze);
        const uint64_t restartsBefore = maze.restarts();
        // Sent before the tick so that, if the tick must be killed, the parent knows one is under
        // way and of which kind.
        sendRecord(fd, recordStart, kind, 0);
        t0 = now();
        maze.mazeTick(nullptr);
        const int64_t spent = now() - t0;
        // A change in the restart count means this tick began a new maze, whatever kindBeforeTick
        // predicted.
        if (maze.restarts() != restartsBefore) {
            kind = kindSeeding;  // the walker's last step restarts the maze
            ++restarts;
            sendRecord(fd, recordMazes, 0, restarts);
        }
        // Sent after recordMazes, so the parent's life count is up to date before the sample
        // arrives.
        sendRecord(fd, recordDone, kind, spent);
    }
}

// Returns false when the pipe or fork fails or the child could not create the images; the caller
// reports all of these the same way.
bool runOne(const Engine& engine, Size size, uint32_t seed, int64_t mazes, double budget,
            RunResult* result) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    // Flushed so no buffered output is copied into the child.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(fds[0]);
        childRun(engine, size, seed, mazes, budget, fds[1]);
        // _exit, so the child runs none of the parent's exit handlers and flushes no copied stdio
        // buffers.
        _exit(0);
    }
    // With its own write end closed, the parent's read returns 0 once the child's end closes.
    close(fds[1]);
    const int64_t begin = now();
    // The child stops between ticks at the budget; a tick still running well
    // after it is stopped here.
    const double grace = budget / 4 > 10 ? budget / 4 : 10;
    const int64_t hardDeadline = begin + int64_t((budget + grace) * 1e9);
    std::vector<char> pending;
    int64_t tickStartedAt = 0;
    int32_t tickKind = -1;  // kind of the tick under way, -1 for none
    bool ended = false;
    for (;;) {
        const int64_t left = hardDeadline - now();
        if (left <= 0) {
            kill(child, SIGKILL);
            result->killed = true;
            break;
        }
        pollfd p = {fds[0], POLLIN, 0};
        // The timeout is rounded up by 1 ms so poll does not wake just short of the deadline; even
        // the largest budget, 1000000 s plus its grace, is 1.25e9 ms and fits in an int. A timeout
        // or an interruption just loops back to the deadline check.
        if (poll(&p, 1, int(left / 1000000 + 1)) <= 0) continue;
        char buffer[8192];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        // End of file (the child's end closed) or a read error ends the loop.
        if (n <= 0) break;
        pending.insert(pending.end(), buffer, buffer + n);
        size_t used = 0;
        while (pending.size() - used >= sizeof(Record)) {
            Record r;
            std::memcpy(&r, pending.data() + used, sizeof r);
            used += sizeof r;
            switch (r.type) {
                case recordStart:
                    tickStartedAt = now();
                    tickKind = r.kind;
                    break;
                case recordDone:
                    // The duration is the child's own measurement, so pipe delays do not enter it.
                    result->samples.push_back({r.value, TickKind(r.kind)});
                    tickKind = -1;
                    break;
                case recordCorridor: result->firstCorridor = int32_t(r.value); break;
                case recordMazes: result->mazes = r.value; break;
                case recordEnd:
                    ended = true;
                    result->outOfTime = r.kind == endOutOfTime;
                    result->created = r.kind != endNoImages;
                    if (r.kind == endOutOfTime) result->where = r.text;
                    if (r.kind == endNoMaze) result->where = "stopped: no maze fits this size";
                    break;
                default: break;
            }
        }
        // Consumed records are dropped; a partial record stays in pending for the next read.
        pending.erase(pending.begin(), pending.begin() + long(used));
    }
    close(fds[0]);
    // Reaps the child, also after SIGKILL.
    waitpid(child, nullptr, 0);
    // A recordStart with no matching recordDone is the tick the kill interrupted.
    if (result->killed && tickKind >= 0) {
        // The tick under way counts with the time it had run when stopped:
        // a lower bound of its length.
        const int64_t spent = now() - tickStartedAt;
        result->samples.push_back({spent, TickKind(tickKind)});
        char text[160];
        std::snprintf(text, sizeof text, "one %s tick had run %.1f s when it was stopped",
                      kindNames[tickKind], double(spent) / 1e9);
        result->where = text;
    } else if (!ended) {
        result->where = "the run ended without a report";
    }
    // The seeding sample of window creation is no tick of the timer.
    result->ticks = int64_t(result->samples.size()) - 1;
    if (result->ticks < 0) result->ticks = 0;
    result->seconds = double(now() - begin) / 1e9;
    // Created stays true unless the child reported endNoImages, including after a kill.
    return result->created;
}

void printStats(const char* label, const std::vector<Sample>& samples) {
    const Stats all = summarize(samples);
    std::printf("  %-10s ticks %9" PRId64 "  median %9s ms  p99 %9s ms  max %9s ms  (%s)\n",
                label, all.count, milliseconds(all.median).c_str(), milliseconds(all.p99).c_str(),
                milliseconds(all.max).c_str(), kindNames[all.worst]);
}

// One line per kind that has samples; kinds with none are skipped.
void printKinds(const std::vector<Sample>& samples) {
    for (int k = 0; k < kindCount; ++k) {
        std::vector<Sample> some;
        for (const Sample& s : samples)
            if (s.kind == k) some.push_back(s);
        if (some.empty()) continue;
        const Stats st = summarize(some);
        std::printf("    %-11s %9" PRId64 " ticks  median %9s ms  p99 %9s ms  max %9s ms\n",
                    kindNames[k], st.count, milliseconds(st.median).c_str(),
                    milliseconds(st.p99).c_str(), milliseconds(st.max).c_str());
    }
}

// A null value leaves out the quotes: ("unknown argument", "--x") prints maze-bench: unknown
// argument '--x'.
int usageError(const char* text, const char* value) {
    std::fprintf(stderr, "maze-bench: %s%s%s%s\n", text, value ? " '" : "", value ? value : "",
                 value ? "'" : "");
    return 2;
}

const char* usage =
    "usage: maze-bench [--size WxH]... [--seeds N,N,...] [--mazes N] [--budget SECONDS]\n"
    "                  [--engine current|literal|both]\n"
    "Times every tick of whole maze lives (default: 1920x1080 and 3840x2160, four fixed\n"
    "seeds, one life per run, 120 s per run, the current engine).\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<Size> sizes;
    std::vector<uint32_t> seeds;
    uint64_t mazes = 1, budget = 120;
    // Indexed like engines: only the first engine by default.
    bool useEngine[2] = {true, false};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        // Anything else, including a bare value, is rejected before any value is looked at; --help
        // is recognized only where an option is expected.
        if (arg != "--size" && arg != "--seeds" && arg != "--mazes" && arg != "--budget" &&
            arg != "--engine")
            return usageError("unknown argument", argv[i]);
        if (i + 1 >= argc) return usageError((arg + " needs a value").c_str(), nullptr);
        const char* value = argv[++i];
        if (arg == "--size") {
            uint64_t w = 0, h = 0;
            if (!parseSize(value, maxMazeSide, &w, &h))
                return usageError("--size wants WxH with each side 1 to 32767, not", value);
            sizes.push_back({int32_t(w), int32_t(h)});
        } else if (arg == "--seeds") {
            // Items are split on commas; with no comma left, substr takes the rest of the string.
            // "5,7" yields 5 and then 7. Repeated --seeds append, and any given seed replaces the
            // defaults.
            std::string list = value;
            size_t start = 0;
            for (;;) {
                const size_t comma = list.find(',', start);
                const std::string item = list.substr(start, comma - start);
                uint64_t seed = 0;
                if (!parseDecimal(item.c_str(), 0, 4294967295u, &seed))
                    return usageError("--seeds wants numbers 0 to 4294967295, not", value);
                seeds.push_back(uint32_t(seed));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (arg == "--mazes") {
            if (!parseDecimal(value, 1, 1000000, &mazes))
                return usageError("--mazes wants a number from 1 to 1000000, not", value);
        } else if (arg == "--budget") {
            if (!parseDecimal(value, 1, 1000000, &budget))
                return usageError("--budget wants seconds from 1 to 1000000, not", value);
        } else {
            const std::string e = value;
            if (e != "current" && e != "literal" && e != "both")
                return usageError("--engine wants current, literal or both, not", value);
            // "both" sets both flags, "literal" only the second, "current" only the first.
            useEngine[0] = e != "literal";
            useEngine[1] = e != "current";
        }
    }
    // Defaults apply only when no --size was given; repeated --size options append.
    if (sizes.empty()) sizes = {{1920, 1080}, {3840, 2160}};
    if (seeds.empty()) seeds.assign(std::begin(defaultSeeds), std::end(defaultSeeds));

    // Becomes 1 if any run fails, but the remaining runs still go on.
    int status = 0;
    // Engine time of whole runs, per size, for comparing the two engines.
    std::vector<double> engineSeconds[2];
    std::vector<bool> complete[2];
    for (int e = 0; e < 2; ++e) {
        if (!useEngine[e]) continue;
        for (const Size& size : sizes) {
            std::printf("engine %s, %dx%d full screen, %" PRIu64 " maze life per seed, %" PRIu64
                        " s budget per seed\n",
                        engines[e].name, int(size.width), int(size.height), mazes, budget);
            std::vector<Sample> all;
            double sizeSeconds = 0;
            bool sizeComplete = true;
            for (uint32_t seed : seeds) {
                RunResult r;
                // A failed seed adds no samples and no engine time, yet the size still gets its
                // entries below.
                if (!runOne(engines[e], size, seed, int64_t(mazes), double(budget), &r)) {
                    std::printf("  seed %u: cannot create the images\n", unsigned(seed));
                    status = 1;
                    continue;
                }
                std::string ending;
                // A kill is reported ahead of a budget stop between ticks.
                if (r.killed)
                    ending = "; stopped by the budget: " + r.where;
                else if (r.outOfTime)
                    ending = "; stopped by the budget while " + r.where;
                else if (!r.where.empty())
                    ending = "; " + r.where;
                std::printf("  seed %u: first corridor %d, %" PRId64 " ticks in %.1f s, %" PRId64
                            " of %" PRIu64 " lives walked out%s\n",
                            unsigned(seed), int(r.firstCorridor), r.ticks, r.seconds, r.mazes,
                            mazes, ending.c_str());
                double spent = 0;
                // Engine time is the sum of every sample, including the seeding ones and a killed
                // tick's lower bound.
                for (const Sample& sample : r.samples) spent += double(sample.nanoseconds) / 1e9;
                std::printf("  engine time %.3f s\n", spent);
                sizeSeconds += spent;
                // A size is complete only if every seed walked out all the lives asked for.
                sizeComplete = sizeComplete && r.mazes == int64_t(mazes);
                printStats("this seed", r.samples);
                printKinds(r.samples);
                std::fflush(stdout);
                all.insert(all.end(), r.samples.begin(), r.samples.end());
            }
            printStats("all seeds", all);
            std::printf("  engine time of all seeds %.3f s%s\n\n", sizeSeconds,
                        sizeComplete ? "" : " (some runs stopped by the budget)");
            std::fflush(stdout);
            // One entry per size in order, so index k below matches sizes[k] for both engines.
            engineSeconds[e].push_back(sizeSeconds);
            complete[e].push_back(sizeComplete);
        }
    }
    if (useEngine[0] && useEngine[1]) {
        for (size_t k = 0; k < sizes.size(); ++k) {
            // The ratio is literal over current, printed with no decimals: 12.0 s against 0.4 s
            // prints 30; it is 0 when the current engine's time is 0.
            const double current = engineSeconds[0][k], literal = engineSeconds[1][k];
            std::printf("%dx%d: the same maze lives took %.3f s literal and %.3f s current: "
                        "%.0f times faster%s\n",
                        int(sizes[k].width), int(sizes[k].height), literal, current,
                        current > 0 ? literal / current : 0.0,
                        complete[0][k] && complete[1][k] ? "" : " (not all lives complete)");
        }
    }
    return status;
}
