/*
 * Parses maze-render's arguments into RenderOptions, then runs a MazeEngine tick by tick without a
 * window. A capturing presenter checks that each tick hands over the whole frame image. On sampled
 * ticks (tick 0, multiples of --every, the last tick) it prints hash lines to out and writes
 * shrunk frames as PNG files or GIF frames. A run ends after --ticks ticks or once the engine's
 * restart count reaches --mazes, with a progress bar on err when err is a terminal. status carries
 * the exit code, and message holds the reason, printed once at the end.
 */
#include "tools/render.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstring>
#include <sys/stat.h>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "common/decimal.h"
#include "maze/maze.h"
#include "tools/frames.h"
#include "tools/image_files.h"

namespace {

// 2^40 = 1099511627776, the bound quoted in the --ticks and --every messages; it keeps tick *
// msPerTick and (tick + every) * msPerTick far inside int64_t.
const int64_t maxTicks = int64_t(1) << 40;
const int64_t maxMazes = 1000000;
const int32_t maxScale = 4096;
// GIF timestamps are tick * 5 ms, so tick 200 lands at 1000 ms.
const int64_t msPerTick = 5;  // the saver's timer interval

// parseSize caps each side at maxMazeSide, so narrowing to int32_t cannot overflow; on failure
// width and height are left untouched.
bool readSize(const char* text, int32_t* width, int32_t* height) {
    uint64_t w, h;
    if (!parseSize(text, maxMazeSide, &w, &h)) return false;
    *width = int32_t(w);
    *height = int32_t(h);
    return true;
}

bool isTerminal(FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

void makeDirectory(const std::string& path) {
    // Failure (most often: it exists) shows when the first file is written.
#ifdef _WIN32
    _mkdir(path.c_str());
#else
    // The mode is reduced by the process umask.
    mkdir(path.c_str(), 0777);
#endif
}

// What the engine handed to the presenter; the device passed to mazeTick
// points here.
struct PresentCapture {
    // The engine whose frameImage every presented frame must be.
    const MazeEngine* engine;
    // Presenter calls over the whole run; runRender compares it before and after each tick to see
    // that the tick presented at least once.
    int64_t presented;
    // Set by any mismatching frame and never cleared, so one bad frame fails the run.
    bool badFrame;
};

// The renderer shows every frame whole, whatever changed: each must be the
// engine's frame image, bottom row first, at the window's size.
void captureFrame(MazeDevice device, const MazeFrame& frame, const FrameArea&) {
    // The device is the PresentCapture that runRender passes to mazeTick.
    PresentCapture* capture = static_cast<PresentCapture*>(device);
    ++capture->presented;
    const DibImage& image = capture->engine->frameImage;
    // The changed area is ignored; the buffer pointer, size and row stride must all match the
    // engine's own image.
    if (frame.bits != image.pixels() || frame.width != image.width() ||
        frame.height != image.height() || frame.rowBytes != image.rowBytes())
        capture->badFrame = true;
}

// The progress bar: drawn on a terminal once a run has taken a second,
// redrawn at most five times a second, erased at the end.
struct Progress {
    FILE* stream = nullptr;
    // Only true when err is a terminal, so redirected stderr gets no bar and no control
    // characters.
    bool enabled = false;
    // Whether anything was drawn; end() only erases a bar that exists.
    bool shown = false;
    std::chrono::steady_clock::time_point start, lastDraw;

    void begin(FILE* err) {
        stream = err;
        enabled = isTerminal(err);
        start = lastDraw = std::chrono::steady_clock::now();
    }
    // For example, fraction 0.5 fills 15 of 30 cells and prints " 50%". detail is padded to 40
    // columns, so a shorter text overwrites a longer one left from the last draw.
    void update(double fraction, const char* detail) {
        if (!enabled) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - start < std::chrono::seconds(1)) return;
        if (shown && now - lastDraw < std::chrono::milliseconds(200)) return;
        lastDraw = now;
        shown = true;
        // Clamping keeps filled within 0 to 30, so the bar never runs past its 30 cells.
        if (fraction < 0) fraction = 0;
        if (fraction > 1) fraction = 1;
        char bar[31];
        const int filled = int(fraction * 30);
        for (int i = 0; i < 30; ++i) bar[i] = i < filled ? '#' : '-';
        bar[30] = 0;
        std::fprintf(stream, "\r[%s] %3d%% %-40s", bar, int(fraction * 100), detail);
        std::fflush(stream);
    }
    void end() {
        if (!shown) return;
        // The drawn line is 78 columns (32 for the bracketed bar, 6 for the percentage, 40 for
        // detail), so 80 spaces cover it before the cursor returns.
        std::fprintf(stream, "\r%80s\r", "");
        std::fflush(stream);
    }
};

// How far the maze under way is: its build (by posts scanned) counts for
// the first half, the walk (by the walker's way across) for the second.
double mazeFraction(const MazeEngine& engine) {
    const MazeState& s = engine.mazeState;
    // Guards the divisions below; a layout with one column or row has no posts and stays at 0.
    if (s.columns < 2 || s.rows < 2 || s.cellPitch < 1) return 0;
    // The walker's distance from the left margin over the maze width maps to 0.5 to 1.
    if (engine.phase() == MazePhase::walking) return 0.5 + 0.5 * double(s.walkerX - s.marginX) / s.mazeWidth;
    const double posts = double(s.columns - 1) * (s.rows - 1);
    // For example, with 11 columns, 9 rows, pitch 10, margins 5 and the scan at (35, 25): done =
    // (20/10 − 1)·10 + 30/10 − 1 = 12 of 80 posts, giving 0.075. The result is not clamped here;
    // Progress::update clamps it.
    const double done =
        double((s.scanY - s.marginY) / s.cellPitch - 1) * (s.columns - 1) +
        (s.scanX - s.marginX) / s.cellPitch - 1;
    return 0.5 * done / posts;
}

}  // namespace

const char* renderUsage() {
    return "usage: maze-render [options]\n"
           "Runs the maze engine as the saver window does, without a window.\n"
           "  --size WxH      window size, each side 1 to 32767 (default 1024x768)\n"
           "  --preview       preview mode (small corridors) instead of full screen\n"
           "  --seed N        generator state as if the clock read N (0 to 4294967295);\n"
           "                  default: the clock\n"
           "  --ticks N       run N ticks, or\n"
           "  --mazes N       run until N mazes have been walked out (default 1)\n"
           "  --hash          print 'tick <n> phase <p> corridor <c> fnv <hash>' per tick\n"
           "  --every K       only ticks that are multiples of K, tick 0 and the last tick\n"
           "  --png DIR       write those frames to DIR/tick-NNNNNN.png\n"
           "  --gif FILE      write those frames as an animated GIF (5 ms per tick)\n"
           "  --scale N       shrink image files N times; each pixel takes the brightest\n"
           "                  value of its N x N block per channel, so thin walls stay\n"
           "  --help          this text\n"
           "Exit codes: 0 done, 1 engine fault, 2 bad arguments or output.\n";
}

// every > 0 guards the modulo; with every 4 this yields 0, 4, 8, … plus the last tick.
bool sampledTick(int64_t tick, int64_t every, bool lastTick) {
    return tick == 0 || lastTick || (every > 0 && tick % every == 0);
}

int parseRenderOptions(int argc, const char* const* argv, RenderOptions* options, char* message,
                       size_t messageSize) {
    // Work on a local copy, so *options is untouched on every error return.
    RenderOptions o;
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        std::string name = arg;
        const char* value = nullptr;
        const size_t equals = name.find('=');
        // Only "--" arguments split at '='; "--seed=7" gives name --seed and value "7", while
        // "a=b" stays whole and is rejected as unknown.
        if (name.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = arg + equals + 1;
            name.resize(equals);
        }
        const bool flag = name == "--preview" || name == "--hash" || name == "--help";
        const bool known = flag || name == "--size" || name == "--seed" || name == "--ticks" ||
                           name == "--mazes" || name == "--every" || name == "--png" ||
                           name == "--gif" || name == "--scale";
        if (!known) {
            std::snprintf(message, messageSize, "unknown argument '%s' (see --help)", arg);
            return renderBadInput;
        }
        if (flag) {
            if (value) {
                std::snprintf(message, messageSize, "%s takes no value", name.c_str());
                return renderBadInput;
            }
            if (name == "--preview") o.preview = true;
            if (name == "--hash") o.hash = true;
            if (name == "--help") o.help = true;
            continue;
        }
        if (!value) {
            if (i + 1 >= argc) {
                std::snprintf(message, messageSize, "%s needs a value", name.c_str());
                return renderBadInput;
            }
            // The next argument is taken whatever it is, so "--png --hash" names a directory
            // called "--hash".
            value = argv[++i];
        }
        uint64_t n = 0;
        bool good = true;
        const char* wanted = "";
        if (name == "--size") {
            good = readSize(value, &o.width, &o.height);
            wanted = "WxH with each side 1 to 32767";
        } else if (name == "--seed") {
            good = parseDecimal(value, 0, 4294967295u, &n);
            o.seed = uint32_t(n);
            o.seeded = true;
            wanted = "a number from 0 to 4294967295";
        } else if (name == "--ticks") {
            good = parseDecimal(value, 0, maxTicks, &n);
            o.ticks = int64_t(n);
            wanted = "a number from 0 to 1099511627776";
        } else if (name == "--mazes") {
            good = parseDecimal(value, 1, maxMazes, &n);
            o.mazes = int64_t(n);
            wanted = "a number from 1 to 1000000";
        } else if (name == "--every") {
            good = parseDecimal(value, 1, maxTicks, &n);
            o.every = int64_t(n);
            wanted = "a number from 1 to 1099511627776";
        } else if (name == "--scale") {
            good = parseDecimal(value, 1, maxScale, &n);
            o.scale = int32_t(n);
            wanted = "a number from 1 to 4096";
        } else if (name == "--png") {
            // An empty value is refused, so an empty pngDirectory or gifPath keeps meaning "none".
            good = *value != 0;
            o.pngDirectory = value;
            wanted = "a directory";
        } else if (name == "--gif") {
            good = *value != 0;
            o.gifPath = value;
            wanted = "a file name";
        }
        if (!good) {
            std::snprintf(message, messageSize, "%s wants %s, not '%s'", name.c_str(), wanted,
                          value);
            return renderBadInput;
        }
    }
    // --help returns before the conflict and library checks, so it works beside any other options.
    if (o.help) {
        *options = o;
        return renderOk;
    }
    // Both default to -1, so >= 0 means given; "--ticks 0" counts as given.
    if (o.ticks >= 0 && o.mazes >= 0) {
        std::snprintf(message, messageSize, "--ticks and --mazes exclude each other");
        return renderBadInput;
    }
    if (o.ticks < 0 && o.mazes < 0) o.mazes = 1;
    if (!o.pngDirectory.empty() && !pngAvailable()) {
        std::snprintf(message, messageSize,
                      "--png: this build has no PNG support (libpng was not found)");
        return renderBadInput;
    }
    if (!o.gifPath.empty() && !gifAvailable()) {
        std::snprintf(message, messageSize,
                      "--gif: this build has no GIF support (giflib was not found)");
        return renderBadInput;
    }
    *options = o;
    return renderOk;
}

int runRender(const RenderOptions& o, FILE* out, FILE* err) {
    MazeEngine maze;
    MazeEngine* const engine = &maze;
    const MazeState& state = engine->mazeState;
    const DibImage& frameImage = engine->frameImage;
    // The capture starts with no presentations and no bad frame; its address is the device for
    // every tick.
    PresentCapture capture = {engine, 0, false};
    engine->framePresenter = captureFrame;
    if (!engine->setUp(o.width, o.height, o.preview ? MazeView::preview : MazeView::fullScreen,
                       o.seeded ? o.seed : clockSeed())) {
        // setUp may have obtained one image before failing; releasing leaves nothing held.
        engine->releaseImages();
        std::fprintf(err, "maze-render: cannot create two %dx%d 24-bit images (out of memory)\n",
                     int(o.width), int(o.height));
        return renderBadInput;
    }

    const bool images = !o.pngDirectory.empty() || !o.gifPath.empty();
    GifWriter* gif = nullptr;
    // Filled by the failing step; steps after a failure are skipped through status.
    char message[600] = "";
    int status = renderOk;
    if (!o.gifPath.empty()) {
        gif = gifOpen(o.gifPath.c_str(), shrunkSide(o.width, o.scale),
                      shrunkSide(o.height, o.scale), message, sizeof message);
        // Frames are every * 5 ms apart; the note appears when that is shorter than 10 *
        // gifMinimumDelay ms.
        if (!gif) status = renderBadInput;
        else if (o.every * msPerTick < 10 * gifMinimumDelay)
            std::fprintf(err,
                         "maze-render: note: GIF frames %" PRId64
                         " ms apart are shown for %d ms, the shortest delay browsers honour "
                         "(--every 4 or more plays in real time)\n",
                         o.every * msPerTick, 10 * gifMinimumDelay);
    }
    // Created once before the loop; any failure shows at the first writePngFile.
    if (!o.pngDirectory.empty()) makeDirectory(o.pngDirectory);

    Progress progress;
    progress.begin(err);
    RgbFrame frame;
    int64_t tick = 0, restarts = 0;
    // With --ticks 0, tick 0 is sampled and the loop ends without calling mazeTick.
    bool last = o.ticks == 0;
    while (status == renderOk) {
        if (sampledTick(tick, o.every, last)) {
            if (o.hash) {
                char hex[17];
                formatHex64(imageHash(frameImage), hex);
                if (std::fprintf(out, "tick %" PRId64 " phase %d corridor %d fnv %s\n", tick,
                                 int(engine->phase()), int(state.corridorWidth),
                                 hex) < 0 ||
                    std::ferror(out)) {
                    std::snprintf(message, sizeof message, "cannot write the hashes: %s",
                                  std::strerror(errno));
                    status = renderBadInput;
                }
            }
            // frame is reused on each sampled tick and feeds both the PNG and the GIF writer.
            if (images) shrinkImage(frameImage, o.scale, &frame);
            if (!o.pngDirectory.empty()) {
                char name[40];
                // Tick 42 gives "/tick-000042.png"; past 999999 ticks the number simply grows
                // longer.
                std::snprintf(name, sizeof name, "/tick-%06" PRId64 ".png", tick);
                if (!writePngFile((o.pngDirectory + name).c_str(), frame, message,
                                  sizeof message))
                    status = renderBadInput;
            }
            // Skipped after a failed PNG, so message keeps that reason.
            if (gif && status == renderOk &&
                !gifAddFrame(gif, frame, tick * msPerTick, message, sizeof message))
                status = renderBadInput;
        }
        // Checked after sampling, so the final frame is always recorded before the loop stops.
        if (last || status != renderOk) break;

        // A layout without a lattice never completes a maze.
        if (o.mazes > 0 && engine->phase() != MazePhase::walking && !engine->mazeCanGrow()) {
            std::snprintf(message, sizeof message,
                          "a %dx%d window holds no maze with corridor %d, so maze %" PRId64
                          " never ends (use --ticks)",
                          int(o.width), int(o.height), int(state.corridorWidth),
                          restarts + 1);
            status = renderBadInput;
            break;
        }
        // Counting presenter calls across mazeTick detects a tick that presented nothing.
        const int64_t presentedBefore = capture.presented;
        engine->mazeTick(&capture);
        ++tick;
        // A tick presents once for each area it changed, at least once.
        if (capture.presented == presentedBefore || capture.badFrame) {
            std::snprintf(message, sizeof message,
                          "tick %" PRId64 " was not presented as the whole %dx%d frame", tick,
                          int(o.width), int(o.height));
            status = renderEngineFault;
            break;
        }
        restarts = int64_t(engine->restarts());
        // Set after the tick, so the next pass samples that tick and then breaks. With --ticks 3,
        // ticks 1 to 3 run and tick 3 is the last one sampled.
        last = o.ticks >= 0 ? tick == o.ticks : restarts == o.mazes;

        char detail[80];
        if (o.ticks >= 0) {
            std::snprintf(detail, sizeof detail, "tick %" PRId64 " of %" PRId64, tick, o.ticks);
            progress.update(double(tick) / double(o.ticks), detail);
        } else {
            std::snprintf(detail, sizeof detail, "tick %" PRId64 ", maze %" PRId64 " of %" PRId64
                          " %s", tick, restarts + 1, o.mazes,
                          engine->phase() == MazePhase::walking ? "walking" : "building");
            // With 4 mazes, 1 restart and a maze fraction of 0.5, the bar shows 1.5 / 4 = 37%.
            progress.update((double(restarts) + mazeFraction(*engine)) / double(o.mazes), detail);
        }
    }
    // The bar is erased first, so the error message starts on a clean line.
    progress.end();
    // Output that could not be written (a full disk, a closed pipe) is a
    // failure, not a success with lines missing.
    if ((std::fflush(out) != 0 || std::ferror(out)) && status == renderOk) {
        std::snprintf(message, sizeof message, "cannot write the hashes: %s",
                      std::strerror(errno));
        status = renderBadInput;
    }

    // A failed run discards the GIF instead of finishing it.
    if (gif && status != renderOk) {
        gifDiscard(gif);
    } else if (gif) {
        // Read before gifClose is called.
        const int64_t reduced = gifReducedFrames(gif);
        char closeMessage[600] = "";
        // The last frame is shown for one sampling interval: tick 100 with --every 10 ends the GIF
        // at 550 ms.
        if (!gifClose(gif, (tick + o.every) * msPerTick, closeMessage, sizeof closeMessage) &&
            status == renderOk) {
            std::snprintf(message, sizeof message, "%s", closeMessage);
            status = renderBadInput;
        }
        if (reduced > 0)
            std::fprintf(err,
                         "maze-render: note: %" PRId64
                         " GIF frames had more than 256 colours and use a fixed palette of "
                         "256 (3 bits red, 3 green, 2 blue)\n",
                         reduced);
    }
    // One report for whichever step failed, in parsing style, prefixed with the program name.
    if (status != renderOk) std::fprintf(err, "maze-render: %s\n", message);

    return status;
}

int renderMain(int argc, const char* const* argv, FILE* out, FILE* err) {
    RenderOptions options;
    char message[400] = "";
    // argv[0] is skipped, since parseRenderOptions wants only the arguments.
    if (parseRenderOptions(argc - 1, argv + 1, &options, message, sizeof message) != renderOk) {
        std::fprintf(err, "maze-render: %s\n", message);
        return renderBadInput;
    }
    if (options.help) {
        // Help goes to out and exits 0, without creating an engine.
        std::fputs(renderUsage(), out);
        return renderOk;
    }
    return runRender(options, out, err);
}
