// maze-render: arguments, hash lines, sampling, determinism, the --mazes stop
// and the image files, checked against the engine run directly here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#ifdef __linux__
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#endif
#include <string>
#include <vector>

#ifdef MAZE_HAVE_PNG
#include <png.h>
#endif
#ifdef MAZE_HAVE_GIF
#include <gif_lib.h>
#endif

#include "common/decimal.h"
#include "maze/maze.h"
#include "tools/frames.h"
#include "tools/image_files.h"
#include "tools/render.h"
#ifdef __linux__
#include "tests/common/saved_state.h"
#endif

namespace {

// Everything one in-process run of the tool yields: the return code of renderMain and what it
// wrote to its output and message streams, split into lines without their newline characters.
struct RunResult {
    int code;
    std::vector<std::string> out;
    std::vector<std::string> err;
};

// Rewinds first, because renderMain leaves each stream positioned after what it wrote, then splits
// on '\n'. A last line with no newline is still kept, but a trailing newline adds no empty line,
// so "a\nb\n" and "a\nb" both give two lines and an empty stream gives none.
std::vector<std::string> readLines(FILE* file) {
    std::vector<std::string> lines;
    std::rewind(file);
    std::string line;
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += char(c);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Calls renderMain inside this process as if from a command line, with argv[0] the program name
// and the arguments pointing into args, which outlives the call. Both streams are anonymous
// temporary files that are read back and closed before returning, so nothing reaches the terminal.
RunResult runTool(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    argv.push_back("maze-render");
    for (const std::string& a : args) argv.push_back(a.c_str());
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    RunResult r;
    r.code = renderMain(int(argv.size()), argv.data(), out, err);
    r.out = readLines(out);
    r.err = readLines(err);
    std::fclose(out);
    std::fclose(err);
    return r;
}

// One parsed --hash line: the tick number, the engine's maze phase and corridor width at that
// tick, and the frame hash kept as its 16-digit hex text so it compares directly with
// referenceHash.
struct HashLine {
    long long tick;
    int phase;
    int corridor;
    std::string fnv;
};

// Parses one line of the exact form
// "tick <n> phase <p> corridor <c> fnv <16 lowercase hex digits>".
bool parseHashLine(const std::string& line, HashLine* h) {
    // fnv holds the 16 characters of the bracket conversion plus the terminator. %n records how
    // many characters the format consumed and is not counted in the sscanf result, so a full match
    // returns exactly 4.
    char fnv[17] = "";
    int used = 0;
    if (std::sscanf(line.c_str(), "tick %lld phase %d corridor %d fnv %16[0-9a-f]%n", &h->tick,
                    &h->phase, &h->corridor, fnv, &used) != 4)
        return false;
    h->fnv = fnv;
    // sscanf alone accepts looser forms such as extra spaces or leading zeros. Printing the parsed
    // values back in canonical form and comparing with the line rejects them: "tick 01 ..."
    // rebuilds as "tick 1 ..." and fails.
    char rebuilt[120];
    std::snprintf(rebuilt, sizeof rebuilt, "tick %lld phase %d corridor %d fnv %s", h->tick,
                  h->phase, h->corridor, fnv);
    // used equal to the line length rules out text after the hex digits, and the size check rules
    // out a hash shorter than 16 digits, which the bracket conversion would otherwise accept.
    return used == int(line.size()) && line == rebuilt && h->fnv.size() == 16;
}

// Each line is checked with a non-fatal expectation and appended even when it fails. The result
// therefore keeps the same length as the input, and later index-based checks still line up with
// the tool's output lines.
std::vector<HashLine> parseAll(const std::vector<std::string>& lines) {
    std::vector<HashLine> parsed;
    for (const std::string& line : lines) {
        HashLine h;
        EXPECT_TRUE(parseHashLine(line, &h)) << "bad hash line: " << line;
        parsed.push_back(h);
    }
    return parsed;
}

// FNV-1a 64 written out byte by byte, bottom stored row first, as the
// reference for the tool's hash.
std::string referenceHash(const DibImage& image) {
    // Starts from the FNV-1a 64 offset basis. Each byte is XORed in and then multiplied by the FNV
    // prime, with unsigned wraparound giving the modulo 2^64.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (int32_t row = 0; row < image.height(); ++row) {
        // Stored row `row` is picture row height - 1 - row.
        const uint8_t* p = image.rowPointer(image.height() - 1 - row);
        // Covers every byte rowBytes counts for a stored row, not just width times the pixel size,
        // so the bytes of the whole store go into the hash.
        for (int32_t i = 0; i < image.rowBytes(); ++i) {
            hash ^= p[i];
            hash *= 0x100000001b3ull;
        }
    }
    char text[17];
    // %016llx gives lowercase hex padded with zeros to 16 digits, the exact form parseHashLine
    // requires. A hash of 0x1f prints as fourteen zeros followed by 1f.
    std::snprintf(text, sizeof text, "%016llx", (unsigned long long)hash);
    return text;
}

// The engine the reference runs use.
MazeEngine engine;

// Runs the engine as the saver window does; visit(tick) sees each frame,
// tick 0 being the state right after startMaze. Stops after `ticks` ticks.
void runEngine(int32_t width, int32_t height, bool preview, uint32_t seed, int64_t ticks,
               const std::function<void(int64_t)>& visit) {
    // An ASSERT in a void helper returns only from the helper. If setUp fails, no visit happens,
    // but the calling test still carries on after runEngine returns.
    ASSERT_TRUE(engine.setUp(width, height, preview ? MazeView::preview : MazeView::fullScreen, seed));
    // Visit 0 sees the frame before any mazeTick, matching the tool's tick 0 line.
    visit(0);
    for (int64_t t = 1; t <= ticks; ++t) {
        engine.mazeTick(nullptr);
        visit(t);
    }
    // Runs after the last visit, so every visit, including the one for the final tick, sees a live
    // frame image.
    engine.releaseImages();
}

#if defined(MAZE_HAVE_PNG) || defined(MAZE_HAVE_GIF)
// The picture of the frame image shrunk by scale, each output channel the largest
// in its block, red-green-blue, top row first.
std::vector<uint8_t> expectedPixels(int32_t scale, int32_t* outWidth, int32_t* outHeight) {
    // Rounds up, so a partial block at the right or bottom edge still gives an output pixel. Width
    // 11 at scale 3 gives 4 columns, the last made from source columns 9 and 10 only.
    const int32_t w = (engine.frameImage.width() + scale - 1) / scale;
    const int32_t h = (engine.frameImage.height() + scale - 1) / scale;
    // Every channel starts at zero, so the running max becomes the block's brightest value per
    // channel. The channels are taken separately, so one output pixel can combine red from one
    // source pixel with blue from another.
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 3, 0);
    for (int32_t oy = 0; oy < h; ++oy)
        for (int32_t ox = 0; ox < w; ++ox)
            for (int32_t y = oy * scale; y < (oy + 1) * scale && y < engine.frameImage.height(); ++y)
                for (int32_t x = ox * scale; x < (ox + 1) * scale && x < engine.frameImage.width();
                     ++x) {
                    int32_t r, g, b;
                    engine.frameImage.pixelRgb(x, y, r, g, b);
                    // Row-major over the shrunk size, three bytes per pixel, matching the layout
                    // the PNG and GIF readers below produce.
                    uint8_t* q = &pixels[(size_t(oy) * size_t(w) + size_t(ox)) * 3];
                    q[0] = std::max<uint8_t>(q[0], uint8_t(r));
                    q[1] = std::max<uint8_t>(q[1], uint8_t(g));
                    q[2] = std::max<uint8_t>(q[2], uint8_t(b));
                }
    *outWidth = w;
    *outHeight = h;
    return pixels;
}
#endif

// Builds the name from the suite name and test name so that different tests in the same temporary
// folder never share a path. name is appended unchanged, so the result can also serve as a folder,
// as in the PNG test.
std::string tempPath(const std::string& name) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + "maze_render_" + info->test_suite_name() + "_" +
           info->name() + "_" + name;
}

// ------------------------------------------------------------ numbers

// The one reader of decimal numbers that maze-render, the saver's display
// mode and the benchmarks share.
TEST(DecimalNumbers, DigitsOnlyWithinTheRange) {
    const uint64_t most = UINT64_MAX;
    // Each case gives the text, the inclusive range low..high, whether parseDecimal must accept
    // it, and the value it must store. The cases cover both sides of each range end, leading zeros
    // past 20 digits, 32-bit and 64-bit overflow, and signs, spaces, a hex prefix and a decimal
    // point, all of which are refused.
    const struct {
        const char* text;
        uint64_t low, high;
        bool ok;
        uint64_t value;
    } cases[] = {
        {"0", 0, 0, true, 0},
        {"5", 0, 0, false, 0},
        {"9", 0, 8, false, 0},
        {"8", 0, 8, true, 8},
        {"10", 11, 20, false, 0},
        {"11", 11, 20, true, 11},
        {"21", 11, 20, false, 0},
        {"000000000000000000000000000007", 0, 9, true, 7},
        {"00000000001", 0, 4294967295u, true, 1},
        {"4294967295", 0, 4294967295u, true, 4294967295u},
        {"4294967296", 0, 4294967295u, false, 0},
        {"18446744073709551615", 0, most, true, most},
        {"18446744073709551616", 0, most, false, 0},
        {"99999999999999999999999999", 0, most, false, 0},
        {"", 0, most, false, 0},
        {"+1", 0, most, false, 0},
        {"-0", 0, most, false, 0},
        {" 1", 0, most, false, 0},
        {"1 ", 0, most, false, 0},
        {"0x1", 0, most, false, 0},
        {"1.0", 0, most, false, 0},
    };
    for (const auto& c : cases) {
        // 12345 is a sentinel. A refused text must leave the output untouched, so after a false
        // return the value is still 12345.
        uint64_t value = 12345;
        EXPECT_EQ(parseDecimal(c.text, c.low, c.high, &value), c.ok)
            << "'" << c.text << "' in " << c.low << ".." << c.high;
        EXPECT_EQ(value, c.ok ? c.value : 12345u) << "'" << c.text << "'";
    }
    uint64_t value = 12345;
    // A null text is refused like an empty one and also leaves the output as it was.
    EXPECT_FALSE(parseDecimal(nullptr, 0, most, &value));
    EXPECT_EQ(value, 12345u);
}

// ------------------------------------------------------------ arguments

struct BadArguments {
    // The arguments after the program name. mention is matched as a substring, so it only needs to
    // pin the option and the reason given.
    std::vector<std::string> args;
    const char* mention;  // part of the expected message
};

TEST(RenderArguments, BadArgumentsGiveOneLineAndExitCode2) {
    // Every bad command line must give exit code 2, exactly one message line starting with the
    // tool's name, and nothing on the output stream. The cases show that --size takes only
    // WIDTHxHEIGHT with a lowercase x and sides from 1 to 32767, that --seed must fit 32 bits, and
    // that flags without values refuse a --name=value form.
    const BadArguments cases[] = {
        {{"--bogus"}, "unknown argument '--bogus'"},
        {{"ticks"}, "unknown argument 'ticks'"},
        {{"--size"}, "--size needs a value"},
        {{"--size", "0x10"}, "--size wants"},
        {{"--size", "10x0"}, "--size wants"},
        {{"--size", "32768x10"}, "--size wants"},
        {{"--size", "10x32768"}, "--size wants"},
        {{"--size", "10x"}, "--size wants"},
        {{"--size", "x10"}, "--size wants"},
        {{"--size", "10x10x10"}, "--size wants"},
        {{"--size", "-5x10"}, "--size wants"},
        {{"--size", " 10x10"}, "--size wants"},
        {{"--size", "10X10"}, "--size wants"},
        {{"--size=640"}, "--size wants"},
        {{"--seed", "-1"}, "--seed wants"},
        {{"--seed", "4294967296"}, "--seed wants"},
        {{"--seed", "99999999999999999999999"}, "--seed wants"},
        {{"--seed", "12a"}, "--seed wants"},
        {{"--seed", ""}, "--seed wants"},
        {{"--ticks", "-1"}, "--ticks wants"},
        {{"--ticks", "1.5"}, "--ticks wants"},
        {{"--ticks", "1099511627777"}, "--ticks wants"},
        {{"--mazes", "0"}, "--mazes wants"},
        {{"--ticks", "5", "--mazes", "1"}, "exclude each other"},
        {{"--every", "0"}, "--every wants"},
        {{"--scale", "0"}, "--scale wants"},
        {{"--scale", "4097"}, "--scale wants"},
        {{"--png", ""}, "--png wants"},
        {{"--gif="}, "--gif wants"},
        {{"--hash=1"}, "--hash takes no value"},
        {{"--preview=yes"}, "--preview takes no value"},
        {{"--every"}, "--every needs a value"},
    };
    for (const BadArguments& c : cases) {
        std::string joined;
        // The brackets make empty arguments visible in failure output: --seed with an empty value
        // prints as [--seed] [].
        for (const std::string& a : c.args) joined += "[" + a + "] ";
        RunResult r = runTool(c.args);
        EXPECT_EQ(r.code, 2) << joined;
        ASSERT_EQ(r.err.size(), 1u) << joined;
        // rfind from position 0 can only match at index 0, so this is a starts-with test.
        EXPECT_EQ(r.err[0].rfind("maze-render: ", 0), 0u) << joined << r.err[0];
        EXPECT_NE(r.err[0].find(c.mention), std::string::npos) << joined << r.err[0];
        EXPECT_TRUE(r.out.empty()) << joined;
    }
}

// The expected RenderOptions fields for one command line. -1 in ticks or mazes marks the stop that
// was not chosen.
struct GoodArguments {
    std::vector<std::string> args;
    int32_t width, height;
    bool preview, seeded;
    uint32_t seed;
    int64_t ticks, mazes, every;
    int32_t scale;
};

TEST(RenderArguments, ValuesAndDefaults) {
    // The first case gives the defaults: 1024x768, no preview, no seed, one maze, every tick,
    // scale 1. Giving --ticks sets mazes to -1, and giving --mazes sets ticks to -1. Valued
    // options also work in the --name=value form, and leading zeros in sizes are accepted.
    const GoodArguments cases[] = {
        {{}, 1024, 768, false, false, 0, -1, 1, 1, 1},
        {{"--size", "32767x1"}, 32767, 1, false, false, 0, -1, 1, 1, 1},
        {{"--size=1x32767", "--preview"}, 1, 32767, true, false, 0, -1, 1, 1, 1},
        {{"--seed", "4294967295", "--ticks", "0"}, 1024, 768, false, true, 4294967295u, 0, -1, 1,
         1},
        {{"--seed=0", "--mazes", "3", "--every", "7"}, 1024, 768, false, true, 0, -1, 3, 7, 1},
        {{"--scale", "4096", "--ticks=12", "--size", "640x480"}, 640, 480, false, false, 0, 12, -1,
         1, 4096},
        {{"--size", "00320x0240"}, 320, 240, false, false, 0, -1, 1, 1, 1},
    };
    for (const GoodArguments& c : cases) {
        std::vector<const char*> argv;
        // No program name is put in front here: parseRenderOptions receives only the arguments, so
        // an empty case means argc 0.
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        RenderOptions o;
        char message[200] = "";
        ASSERT_EQ(parseRenderOptions(int(argv.size()), argv.data(), &o, message, sizeof message),
                  0)
            << message;
        EXPECT_EQ(o.width, c.width);
        EXPECT_EQ(o.height, c.height);
        EXPECT_EQ(o.preview, c.preview);
        EXPECT_EQ(o.seeded, c.seeded);
        // The seed is compared only when one was given; without --seed its value is not part of
        // the expectations.
        if (c.seeded) {
            EXPECT_EQ(o.seed, c.seed);
        }
        EXPECT_EQ(o.ticks, c.ticks);
        EXPECT_EQ(o.mazes, c.mazes);
        EXPECT_EQ(o.every, c.every);
        EXPECT_EQ(o.scale, c.scale);
    }
}

TEST(RenderArguments, HelpGoesToStandardOutput) {
    // Help is not an error: it returns 0, the usage text goes to the output stream, and the
    // message stream stays empty.
    RunResult r = runTool({"--help"});
    EXPECT_EQ(r.code, 0);
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out[0].rfind("usage: maze-render", 0), 0u);
    EXPECT_TRUE(r.err.empty());
}

// ------------------------------------------------------------ hash lines

TEST(RenderHash, KnownFnvVectors) {
    struct Vector {
        const char* text;
        uint64_t hash;
    };
    // Published FNV-1a 64-bit test vectors.
    const Vector vectors[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
    };
    // Checks both fnv1a64 over raw bytes and formatHex64, whose 16 digits must equal printf's
    // zero-padded lowercase hex. The empty string's hash is the starting value itself, since no
    // bytes are mixed in.
    for (const Vector& v : vectors) {
        EXPECT_EQ(fnv1a64(reinterpret_cast<const uint8_t*>(v.text), std::strlen(v.text)), v.hash)
            << v.text;
        char hex[17];
        formatHex64(v.hash, hex);
        char expected[17];
        std::snprintf(expected, sizeof expected, "%016llx", (unsigned long long)v.hash);
        EXPECT_STREQ(hex, expected);
    }
}

struct HashCase {
    int32_t width, height;
    bool preview;
    uint32_t seed;
    int64_t ticks;
};

// Every line matches the engine run here: tick numbering, phase, corridor
// and the hash over the whole store (odd widths have row padding).
TEST(RenderHash, LinesMatchTheEngineTickByTick) {
    // The cases mix even and odd widths, a preview view, and a width too narrow for a maze. The
    // tick counts run into the hundreds, so the phases beyond growth are reached.
    const HashCase cases[] = {
        {160, 120, false, 1, 400},
        {161, 97, true, 2024, 300},
        {203, 150, false, 77, 250},
        {7, 200, false, 5, 3},  // no maze: black frames
    };
    for (const HashCase& c : cases) {
        // The numbers are formatted once, so the same case drives both the command line and the
        // direct engine run.
        char size[32], seed[16], ticks[24];
        std::snprintf(size, sizeof size, "%dx%d", int(c.width), int(c.height));
        std::snprintf(seed, sizeof seed, "%u", unsigned(c.seed));
        std::snprintf(ticks, sizeof ticks, "%lld", (long long)c.ticks);
        std::vector<std::string> args = {"--size", size, "--seed", seed, "--ticks", ticks,
                                         "--hash"};
        if (c.preview) args.push_back("--preview");
        RunResult r = runTool(args);
        ASSERT_EQ(r.code, 0) << size;
        std::vector<HashLine> lines = parseAll(r.out);
        // --ticks N yields N + 1 lines for ticks 0 through N, so 400 ticks give 401 lines.
        ASSERT_EQ(lines.size(), size_t(c.ticks + 1)) << size;
        // Replays the engine with the same size, view and seed and compares each tick with the
        // line at the same index. Any difference in randomness or step order therefore shows up at
        // the first tick where it happens.
        runEngine(c.width, c.height, c.preview, c.seed, c.ticks, [&](int64_t t) {
            const HashLine& h = lines[size_t(t)];
            EXPECT_EQ(h.tick, t);
            EXPECT_EQ(h.phase, engine.mazeState.mazePhase) << size << " tick " << t;
            EXPECT_EQ(h.corridor, engine.mazeState.corridorWidth) << size << " tick " << t;
            EXPECT_EQ(h.fnv, referenceHash(engine.frameImage)) << size << " tick " << t;
        });
    }
}

// every is the --every argument text and k the same number, used to build the expected filter.
// stop and count set the length of the run.
struct EveryCase {
    const char* every;
    int64_t k;
    const char* stop;  // "--ticks" or "--mazes"
    const char* count;
};

TEST(RenderHash, EveryKeepsTickZeroMultiplesAndTheLastTick) {
    const EveryCase cases[] = {
        {"7", 7, "--ticks", "100"},   // last tick 100 is no multiple of 7
        {"25", 25, "--ticks", "100"}, // last tick is a multiple: listed once
        {"1000", 1000, "--ticks", "999"},
        {"13", 13, "--mazes", "1"},
        {"1", 1, "--ticks", "0"},
    };
    for (const EveryCase& c : cases) {
        // A full --hash run gives the reference list. The sampled run must be exactly the
        // subsequence made of tick 0, the multiples of k and the last line. With --every 7 and
        // --ticks 100 that keeps 0, 7, ..., 98 and then 100, sixteen lines.
        RunResult all = runTool({"--size", "180x140", "--seed", "9", c.stop, c.count, "--hash"});
        RunResult some = runTool(
            {"--size", "180x140", "--seed", "9", c.stop, c.count, "--hash", "--every", c.every});
        ASSERT_EQ(all.code, 0);
        ASSERT_EQ(some.code, 0);
        std::vector<HashLine> full = parseAll(all.out);
        ASSERT_FALSE(full.empty());
        std::vector<std::string> expected;
        for (size_t i = 0; i < full.size(); ++i)
            if (full[i].tick == 0 || full[i].tick % c.k == 0 || i + 1 == full.size())
                expected.push_back(all.out[i]);
        EXPECT_EQ(some.out, expected) << c.every << " " << c.stop << " " << c.count;
    }
}

TEST(RenderHash, SameArgumentsSameLines) {
    // One run is a normal view with sampling and the other a preview over two mazes at the largest
    // seed. Each must give more than ten lines, so the equality is not between near-empty outputs.
    const std::vector<std::vector<std::string>> runs = {
        {"--size", "240x180", "--seed", "123", "--mazes", "1", "--hash", "--every", "3"},
        {"--size", "152x112", "--preview", "--seed", "4294967295", "--mazes", "2", "--hash"},
    };
    for (const auto& args : runs) {
        RunResult first = runTool(args);
        RunResult second = runTool(args);
        ASSERT_EQ(first.code, 0);
        EXPECT_GT(first.out.size(), 10u);
        EXPECT_EQ(first.out, second.out);
    }
    // A different seed gives a different run.
    RunResult other = runTool(
        {"--size", "240x180", "--seed", "124", "--mazes", "1", "--hash", "--every", "3"});
    // Only the seed differs from the first run, so different lines show that the seed reaches the
    // maze.
    EXPECT_NE(runTool(runs[0]).out, other.out);
}

// --mazes N ends on the tick of the N-th restart, the first tick whose phase
// is 0 again after walking.
TEST(RenderHash, MazesStopsRightAfterTheNthRestart) {
    const struct {
        const char* size;
        bool preview;
        const char* seed;
        int mazes;
    } cases[] = {
        {"120x90", false, "3", 1}, {"120x90", false, "3", 3}, {"152x112", true, "8", 2},
        {"100x80", false, "11", 4},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--size", c.size, "--seed", c.seed, "--mazes",
                                         std::to_string(c.mazes), "--hash"};
        if (c.preview) args.push_back("--preview");
        RunResult r = runTool(args);
        ASSERT_EQ(r.code, 0) << c.size;
        std::vector<HashLine> lines = parseAll(r.out);
        int restarts = 0;
        // Starts at 1 because a restart is seen as a pair: the previous line in phase 1 and this
        // one in phase 0. Each line's tick must also equal its index, so no tick is skipped
        // without --every.
        for (size_t i = 1; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].tick, int64_t(i));
            if (lines[i - 1].phase == 1 && lines[i].phase == 0) {
                ++restarts;
                // The N-th restart must be the final line: the run stops on that tick and not on a
                // later one.
                if (restarts == c.mazes) {
                    EXPECT_EQ(i + 1, lines.size()) << c.size;
                }
            }
        }
        // Counting restarts over the whole output also catches a run that ended early with fewer
        // than N.
        EXPECT_EQ(restarts, c.mazes) << c.size;
    }
}

TEST(RenderHash, NoMazeSizeWithMazesIsRefused) {
    // The sizes 1x1, 7 wide and 7 high leave no room for a maze. The run uses the default of one
    // maze and must be refused with exit code 2, after it has still written the tick 0 line.
    const char* sizes[] = {"1x1", "7x200", "200x7"};
    for (const char* size : sizes) {
        RunResult r = runTool({"--size", size, "--seed", "1", "--hash"});
        EXPECT_EQ(r.code, 2) << size;
        ASSERT_EQ(r.err.size(), 1u) << size;
        EXPECT_NE(r.err[0].find("holds no maze"), std::string::npos) << r.err[0];
        // Tick 0 was still reported.
        ASSERT_EQ(r.out.size(), 1u);
    }
    // A size where a later maze's corridor leaves no lattice: the run stops
    // on the restart into it instead of waiting for ever.
    RunResult r = runTool({"--size", "60x40", "--seed", "11", "--mazes", "4", "--hash"});
    EXPECT_EQ(r.code, 2);
    ASSERT_EQ(r.err.size(), 1u);
    std::vector<HashLine> lines = parseAll(r.out);
    ASSERT_GE(lines.size(), 2u);
    // Restarts before the failing one are counted as above. The message must name the maze that
    // cannot finish: with two restarts seen it must say maze 3 never ends. The output must also
    // end on the phase 0 tick of that last restart.
    int restarts = 0;
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i - 1].phase == 1 && lines[i].phase == 0) ++restarts;
    EXPECT_LT(restarts, 4);
    EXPECT_NE(r.err[0].find("maze " + std::to_string(restarts + 1) + " never ends"),
              std::string::npos)
        << r.err[0];
    EXPECT_EQ(lines.back().phase, 0);
}

// ------------------------------------------------------------ shrinking

TEST(RenderShrink, BrightestValueOfEachBlockPerChannel) {
    // Scales 1 to 8 on an 11x7 image. Scale 1 copies the image, scales 2, 3 and 5 leave partial
    // edge blocks, and scale 8 reduces it to a 2 by 1 frame.
    const int32_t scales[] = {1, 2, 3, 5, 8};
    for (int32_t scale : scales) {
        DibImage image;
        ASSERT_EQ(image.create(11, 7, 24), 1);
        // A black background means only the drawn pixels raise any channel above zero.
        image.fillRect(0, 0, 10, 6, 0, 0, 0);
        // Thin lines of two colours and one dim pixel sharing blocks.
        image.drawLine(0, 3, 10, 3, 255, 255, 255);
        image.drawLine(4, 0, 4, 6, 0, 255, 255);
        // The dim pixel is in the last column and last row. For every scale above 1 it falls in a
        // partial corner block, so the clipping at both edges is exercised.
        image.setPixel(10, 6, 16, 64, 64);
        RgbFrame frame;
        // shrinkImage returns 1 on success. Each output channel is then recomputed independently
        // below as a plain max over its source block.
        ASSERT_EQ(shrinkImage(image, scale, &frame), 1);
        EXPECT_EQ(frame.width, (11 + scale - 1) / scale);
        EXPECT_EQ(frame.height, (7 + scale - 1) / scale);
        for (int32_t oy = 0; oy < frame.height; ++oy)
            for (int32_t ox = 0; ox < frame.width; ++ox) {
                int32_t best[3] = {0, 0, 0};
                for (int32_t y = oy * scale; y < std::min(7, (oy + 1) * scale); ++y)
                    for (int32_t x = ox * scale; x < std::min(11, (ox + 1) * scale); ++x) {
                        int32_t c[3];
                        image.pixelRgb(x, y, c[0], c[1], c[2]);
                        for (int k = 0; k < 3; ++k) best[k] = std::max(best[k], c[k]);
                    }
                const uint8_t* p = &frame.pixels[(size_t(oy) * frame.width + ox) * 3];
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(p[k], best[k]) << "scale " << scale << " at " << ox << "," << oy;
            }
        // The white line (crossed by the cyan one) survives every scale.
        const int32_t row = 3 / scale;
        // Source row 3 falls in output row 3 / scale, so row 1 at scale 2 and row 0 at scale 5.
        // Its green channel must be 255 across the whole width, because both the white line and
        // the cyan line carry full green.
        for (int32_t ox = 0; ox < frame.width; ++ox)
            EXPECT_EQ(frame.pixels[(size_t(row) * frame.width + ox) * 3 + 1], 255);
    }
    // A default DibImage has no pixels. Shrinking it fails with 0 and leaves the frame with no
    // pixel bytes.
    DibImage empty;
    RgbFrame frame;
    EXPECT_EQ(shrinkImage(empty, 2, &frame), 0);
    EXPECT_EQ(frame.pixels.size(), 0u);
}

TEST(RenderGifDelay, AccumulatesRoundingAndHonoursTheMinimum) {
    struct Case {
        int64_t start, end;
        int delay;
    };
    // Times are in milliseconds and delays in hundredths of a second. 0..25 gives 3, but 25..50
    // gives 2 and 50..75 gives 3, so each delay is the rounded end minus the rounded start, not
    // the rounded span. Results under 2, such as 0..5 or 995..1000, are raised to 2. A very long
    // span stops at 65535.
    const Case cases[] = {
        {0, 20, 2},    {0, 25, 3},    {25, 50, 2},  {50, 75, 3},    {0, 5, 2},
        {0, 0, 2},     {0, 200, 20},  {995, 1000, 2}, {0, 100000000, 65535},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gifFrameDelay(c.start, c.end), c.delay) << c.start << ".." << c.end;
    // Over a run the rounded delays add up without drift.
    int total = 0;
    // Steps of 25 ms alternate delays of 3 and 2 and sum to exactly 2500 hundredths for 25000 ms.
    // Rounding each 25 ms span alone would give 3 every time, and 3000 in all.
    for (int64_t t = 0; t < 1000; ++t) total += gifFrameDelay(t * 25, (t + 1) * 25);
    EXPECT_EQ(total, 2500);
}

// ------------------------------------------------------------ PNG files

#ifdef MAZE_HAVE_PNG
bool readPng(const std::string& path, int32_t* width, int32_t* height,
             std::vector<uint8_t>* pixels) {
    // Uses libpng's simplified API, which needs a zeroed png_image with its version set before
    // begin_read. Asking for PNG_FORMAT_RGB makes libpng convert whatever the file stores to 8-bit
    // RGB, so the bytes compare directly with expectedPixels.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    pixels->assign(PNG_IMAGE_SIZE(image), 0);
    // A null background and a row stride of 0 give tightly packed rows, top row first.
    if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) return false;
    *width = int32_t(image.width);
    *height = int32_t(image.height);
    return true;
}

TEST(RenderPng, FilesHoldTheSampledFramesExactly) {
    const struct {
        const char* size;
        int32_t width, height;
        bool preview;
        uint32_t seed;
        int32_t scale;
        int64_t ticks, every;
    } cases[] = {
        {"150x110", 150, 110, false, 5, 1, 260, 37},
        {"161x121", 161, 121, true, 6, 3, 200, 50},
    };
    // Each case writes PNG frames into a folder named after the test and the size. The second case
    // uses preview and scale 3 on an odd size, so its edge blocks are partial. The last argument
    // is --preview, or --hash when the case has no preview.
    for (const auto& c : cases) {
        const std::string dir = tempPath(std::string("png") + c.size);
        RunResult r = runTool({"--size", c.size, "--seed", std::to_string(c.seed), "--ticks",
                               std::to_string(c.ticks), "--every", std::to_string(c.every),
                               "--scale", std::to_string(c.scale), "--png", dir,
                               c.preview ? "--preview" : "--hash"});
        ASSERT_EQ(r.code, 0) << (r.err.empty() ? "" : r.err[0]);
        int files = 0;
        // Replays the engine over the same ticks. For each tick it checks that a file exists
        // exactly when the tick is sampled, then that the file's pixels equal the shrunk frame.
        // With 260 ticks and every 37 the samples are 0, 37, ..., 259 and 260, nine files.
        runEngine(c.width, c.height, c.preview, c.seed, c.ticks, [&](int64_t t) {
            char name[40];
            // Names are zero-padded to six digits, so tick 37 becomes tick-000037.png.
            std::snprintf(name, sizeof name, "/tick-%06lld.png", (long long)t);
            const std::string path = dir + name;
            const bool sampled = t == 0 || t % c.every == 0 || t == c.ticks;
            FILE* probe = std::fopen(path.c_str(), "rb");
            EXPECT_EQ(probe != nullptr, sampled) << path;
            if (probe) std::fclose(probe);
            if (!sampled) return;
            ++files;
            int32_t w, h, ew, eh;
            std::vector<uint8_t> pixels;
            ASSERT_TRUE(readPng(path, &w, &h, &pixels)) << path;
            std::vector<uint8_t> expected = expectedPixels(c.scale, &ew, &eh);
            EXPECT_EQ(w, ew);
            EXPECT_EQ(h, eh);
            EXPECT_TRUE(pixels == expected) << path;
            std::remove(path.c_str());
        });
        // More than three files ensures the sampling produced enough frames for the per-tick
        // checks to mean something.
        EXPECT_GT(files, 3);
    }
}
#endif

// ------------------------------------------------------------ GIF files

#ifdef MAZE_HAVE_GIF
struct DecodedGif {
    // width and height are the logical screen size. frames holds the whole canvas after each image
    // has been drawn over the earlier ones. delays holds each image's delay in hundredths of a
    // second.
    int32_t width = 0, height = 0;
    std::vector<std::vector<uint8_t>> frames;  // composited, RGB
    std::vector<int> delays;
};

// Decodes with giflib's slurp reader, then draws every image onto one canvas that starts black and
// is never cleared. It returns false for any disposal other than leaving the frame in place, an
// interlaced image, a missing colour map, an image reaching past the screen, or a colour index
// beyond its map.
bool readGif(const std::string& path, DecodedGif* gif) {
    int error = 0;
    GifFileType* file = DGifOpenFileName(path.c_str(), &error);
    if (!file) return false;
    if (DGifSlurp(file) == GIF_ERROR) {
        DGifCloseFile(file, &error);
        return false;
    }
    gif->width = file->SWidth;
    gif->height = file->SHeight;
    // The canvas is screen-sized, top row first, three bytes per pixel, the same layout
    // expectedPixels builds.
    std::vector<uint8_t> canvas(size_t(gif->width) * gif->height * 3, 0);
    bool ok = true;
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage& image = file->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        // An image's own colour map takes precedence over the file's global map.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : file->SColorMap;
        GraphicsControlBlock control;
        if (DGifSavedExtensionToGCB(file, i, &control) == GIF_ERROR) ok = false;
        if (control.DisposalMode != DISPOSE_DO_NOT) ok = false;
        if (!map || d.Interlace || d.Left + d.Width > gif->width ||
            d.Top + d.Height > gif->height)
            ok = false;
        // The loop stops at the first refused image before recording it, so frames and delays then
        // hold only the images that passed.
        if (!ok) break;
        gif->delays.push_back(control.DelayTime);
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                // RasterBits holds one colour index per pixel, row by row, inside the image's own
                // rectangle. The pixel lands at Left + x, Top + y on the canvas.
                const int index = image.RasterBits[y * d.Width + x];
                if (index >= map->ColorCount) ok = false;
                if (!ok) break;
                uint8_t* p = &canvas[(size_t(d.Top + y) * gif->width + d.Left + x) * 3];
                p[0] = map->Colors[index].Red;
                p[1] = map->Colors[index].Green;
                p[2] = map->Colors[index].Blue;
            }
        // The whole canvas is copied after each image, so an image that updates only a small
        // rectangle still yields a full picture to compare.
        gif->frames.push_back(canvas);
    }
    DGifCloseFile(file, &error);
    return ok;
}

TEST(RenderGif, FramesDecodeToTheSampledFramesExactly) {
    const struct {
        const char* size;
        int32_t width, height;
        bool preview;
        uint32_t seed;
        int32_t scale;
        int64_t every;
    } cases[] = {
        {"200x150", 200, 150, false, 21, 1, 4},
        {"152x112", 152, 112, true, 22, 2, 5},
        {"97x80", 97, 80, false, 23, 1, 1},
    };
    for (const auto& c : cases) {
        const std::string path = tempPath(std::string(c.size) + ".gif");
        // One whole maze life: growth, solution, walk out and the restart.
        RunResult r =
            runTool({"--size", c.size, "--seed", std::to_string(c.seed), "--mazes", "1",
                     "--every", std::to_string(c.every), "--scale", std::to_string(c.scale),
                     "--gif", path, "--hash", c.preview ? "--preview" : "--hash"});
        ASSERT_EQ(r.code, 0) << (r.err.empty() ? "" : r.err.back());
        std::vector<HashLine> lines = parseAll(r.out);
        ASSERT_FALSE(lines.empty());
        // The last hash line gives the tick on which the one-maze run stopped. The engine replay
        // below runs to exactly that tick.
        const int64_t lastTick = lines.back().tick;
        DecodedGif gif;
        ASSERT_TRUE(readGif(path, &gif)) << path;
        // With --hash and --every the output lists exactly the sampled ticks, so there must be one
        // GIF frame per line.
        ASSERT_EQ(gif.frames.size(), lines.size()) << path;
        size_t frame = 0;
        // Frames are matched in order. frame advances only on sampled ticks, chosen by the same
        // rule the tool uses: tick 0, multiples of every, and the last tick.
        runEngine(c.width, c.height, c.preview, c.seed, lastTick, [&](int64_t t) {
            if (!(t == 0 || t % c.every == 0 || t == lastTick)) return;
            int32_t ew, eh;
            std::vector<uint8_t> expected = expectedPixels(c.scale, &ew, &eh);
            EXPECT_EQ(gif.width, ew);
            EXPECT_EQ(gif.height, eh);
            EXPECT_TRUE(gif.frames[frame] == expected) << path << " tick " << t;
            ++frame;
        });
        EXPECT_EQ(frame, gif.frames.size());
        // Delays: 5 ms per tick, rounded without drift, never under 2/100 s.
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_EQ(gif.delays[i], gifFrameDelay(lines[i].tick * 5, lines[i + 1].tick * 5));
        // For every 4 and 5, the delays before the last frame must add up to the whole run in
        // hundredths, rounded. For lastTick 1000 that is (5000 + 5) / 10, which is 500.
        if (c.every == 4 || c.every == 5) {
            int total = 0;
            for (size_t i = 0; i + 1 < lines.size(); ++i) total += gif.delays[i];
            EXPECT_EQ(total, int((lastTick * 5 + 5) / 10));
        }
        // every below 4 means less than 20 ms per sampled frame. Only then must the first message
        // line mention browsers, and the run still ends with code 0.
        const bool noted = !r.err.empty() && r.err[0].find("browsers") != std::string::npos;
        EXPECT_EQ(noted, c.every < 4);
        std::remove(path.c_str());
    }
}

// Frames with new colours, and a frame with more than 256, written directly.
TEST(RenderGif, NewColoursAndTooManyColours) {
    const std::string path = tempPath("colours.gif");
    char message[300] = "";
    // gifOpen takes the screen size and returns null with a message on failure. Frames are then
    // added with their start times in ms, and the writer is closed with the end time.
    GifWriter* writer = gifOpen(path.c_str(), 20, 20, message, sizeof message);
    ASSERT_NE(writer, nullptr) << message;
    std::vector<RgbFrame> frames(4);
    for (RgbFrame& f : frames) {
        f.width = f.height = 20;
        f.pixels.assign(20 * 20 * 3, 0);
    }
    // 1: one colour in a corner not in the first frame's palette.
    frames[1].pixels = frames[0].pixels;
    // Changing one byte gives frame 1 a colour frame 0 lacks: (200, 0, 0) at the top-left pixel.
    frames[1].pixels[0] = 200;
    // 2: 400 distinct colours.
    for (int i = 0; i < 400; ++i) {
        // i / 256 * 100 is 0 for the first 256 pixels and 100 for the rest, so red repeats after
        // 256 while green and blue keep pixels 0..399 distinct. Together with the black remainder
        // that is over 400 colours, more than one GIF palette holds.
        frames[2].pixels[size_t(i) * 3] = uint8_t(i);
        frames[2].pixels[size_t(i) * 3 + 1] = uint8_t(i / 256 * 100);
        frames[2].pixels[size_t(i) * 3 + 2] = uint8_t(255 - i % 256);
    }
    // 3: exact again, 300 colours over time but few per frame.
    frames[3].pixels = frames[0].pixels;
    // Twenty new green values in the top row push the run's total past 256 colours, while frame 3
    // on its own still fits one palette and must come out exact.
    for (int i = 0; i < 20; ++i) frames[3].pixels[size_t(i) * 3 + 1] = uint8_t(10 * i + 3);
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(gifAddFrame(writer, frames[i], int64_t(i) * 100, message, sizeof message), 1)
            << message;
    // Only frame 2 needed reducing, so the writer reports one reduced frame.
    EXPECT_EQ(gifReducedFrames(writer), 1);
    // Closing at 400 ms gives the last frame the same 100 ms span as the others, which is why
    // every delay is 10 hundredths.
    ASSERT_EQ(gifClose(writer, 400, message, sizeof message), 1) << message;

    DecodedGif gif;
    ASSERT_TRUE(readGif(path, &gif));
    ASSERT_EQ(gif.frames.size(), 4u);
    EXPECT_TRUE(gif.frames[0] == frames[0].pixels);
    EXPECT_TRUE(gif.frames[1] == frames[1].pixels);
    EXPECT_TRUE(gif.frames[3] == frames[3].pixels);
    // The reduced frame is close: within one step of 3 bits (2 for blue).
    for (size_t i = 0; i < gif.frames[2].size(); ++i) {
        // 255 / 7 rounds to 36 and 255 / 3 is 85, the step sizes of eight red and green levels and
        // four blue levels. Every channel at an index i % 3 == 2 is blue.
        const int limit = i % 3 == 2 ? 85 : 36;
        EXPECT_LE(std::abs(int(gif.frames[2][i]) - int(frames[2].pixels[i])), limit) << i;
    }
    for (int delay : gif.delays) EXPECT_EQ(delay, 10);
    std::remove(path.c_str());
}
#endif

// Which cases run depends on the build. When a format is built in, the output's parent folder is
// missing. When it is not, asking for the format must itself fail. Either way the run must end
// with code 2 and exactly one message line.
TEST(RenderOutput, UnwritableOutputsAreReported) {
    std::vector<std::vector<std::string>> cases;
    // Nothing in these tests creates the missing folder, so the sub folder inside it cannot be
    // reached.
    const std::string missing = tempPath("missing") + "/sub";
    if (gifAvailable()) cases.push_back({"--ticks", "2", "--gif", missing + "/out.gif"});
    if (pngAvailable()) cases.push_back({"--ticks", "2", "--png", missing + "/frames"});
    if (!gifAvailable()) cases.push_back({"--gif", "out.gif"});
    if (!pngAvailable()) cases.push_back({"--png", "frames"});
    for (const auto& args : cases) {
        RunResult r = runTool(args);
        EXPECT_EQ(r.code, 2) << args.back();
        ASSERT_EQ(r.err.size(), 1u) << args.back();
        EXPECT_EQ(r.err[0].rfind("maze-render: ", 0), 0u);
    }
}

#ifdef __linux__
// Names in a folder (without . and ..).
std::vector<std::string> folderEntries(const std::string& folder) {
    // Names come in readdir's order, which is unsorted. A folder that cannot be opened gives an
    // empty list, the same as an empty folder.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// Output that runs out of room, as on a full disk: the hashes going to
// /dev/full, and files limited to a few kilobytes (the file-size limit gives
// the same error as a full file system). Each run fails with exit code 2 and
// a message, and leaves no image file behind, whole or partial.
TEST(RenderOutput, FullDiskFailsAndLeavesNoPartialFile) {
    // /dev/full opens normally but every write to it fails for lack of space. The hash lines
    // cannot be written, and renderMain must report this rather than return 0.
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    FILE* err = std::tmpfile();
    const char* hashArgs[] = {"maze-render", "--size", "640x480", "--seed", "1",
                              "--ticks", "300", "--hash"};
    // 8 is the number of entries in hashArgs, the program name included.
    EXPECT_EQ(renderMain(8, hashArgs, full, err), 2);
    std::vector<std::string> lines = readLines(err);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot write the hashes"), std::string::npos) << lines[0];
    std::fclose(full);
    std::fclose(err);

    const std::string folder = tempPath("full-disk");
    mkdir(folder.c_str(), 0700);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string target;
        rlim_t limit;  // bytes a file may have
    };
    std::vector<Case> cases;
    // The hash case has no target. Its lines go to a temporary file, which the size limit also
    // governs, and afterwards the folder may hold nothing but the frames folder.
    cases.push_back({"hash file", {"--ticks", "300", "--hash"}, "", 4096});
    if (gifAvailable())
        cases.push_back({"GIF", {"--ticks", "300", "--gif", folder + "/life.gif"}, "life.gif", 4096});
    if (pngAvailable())
        cases.push_back({"PNG", {"--ticks", "2", "--png", folder + "/frames"}, "frames", 200});

    // A file-size limit makes the writes fail; its signal is ignored so that
    // they fail with an error instead of ending the test program.
    SavedResourceLimit savedLimit(RLIMIT_FSIZE);
    ASSERT_TRUE(savedLimit.valid());
    const struct rlimit saved = savedLimit.before();
    SavedSignalActions savedActions({SIGXFSZ});
    signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--size", "640x480", "--seed", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<const char*> argv = {"maze-render"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        FILE* out = std::tmpfile();
        FILE* messages = std::tmpfile();
        // Only the soft limit is lowered, to the case's byte count. It is put back right after
        // renderMain, so the test's own later writes are not cut short.
        struct rlimit small = saved;
        small.rlim_cur = c.limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int code = renderMain(int(argv.size()), argv.data(), out, messages);
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(code, 2) << c.name;
        std::vector<std::string> said = readLines(messages);
        ASSERT_FALSE(said.empty()) << c.name;
        // Only the last message line is checked, because a run may print other lines before the
        // one that reports the failed write.
        EXPECT_EQ(said.back().rfind("maze-render: ", 0), 0u) << c.name;
        std::fclose(out);
        std::fclose(messages);
        // The frames folder may keep tick files that were finished, so only the names left there
        // are checked.
        if (c.target == "frames") {
            // Frames written whole before the disk filled stay; none is cut off.
            for (const std::string& name : folderEntries(folder + "/frames")) {
                EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
                EXPECT_EQ(name.rfind("tick-", 0), 0u) << name;
            }
        } else {
            // For the hash and GIF cases, neither life.gif nor any temporary file beside it may
            // remain. Only the frames folder from the PNG case may be there.
            for (const std::string& name : folderEntries(folder))
                EXPECT_TRUE(name == "frames") << c.name << " left " << name;
        }
    }
    // Cleanup covers only one level, the frames folder and the test folder, which is all these
    // cases create.
    for (const std::string& name : folderEntries(folder + "/frames"))
        std::remove((folder + "/frames/" + name).c_str());
    rmdir((folder + "/frames").c_str());
    rmdir(folder.c_str());
}

// ------------------------------------------------------------ output paths

std::vector<uint8_t> fileBytes(const std::string& path) {
    // Reads the whole file. A file that cannot be opened gives an empty vector, and the tests
    // compare against that.
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(file)) != EOF) bytes.push_back(uint8_t(c));
        std::fclose(file);
    }
    return bytes;
}

// An ASSERT here returns only from the helper. Callers that go on afterwards check
// HasFatalFailure.
void writeText(const std::string& path, const char* text) {
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr) << path;
    std::fputs(text, file);
    std::fclose(file);
}

// Empties and removes a folder the tests made (one level of subfolders).
void removeFolder(const std::string& folder) {
    // lstat is used, not stat, so a link to a folder is removed as a link and not followed and
    // emptied.
    for (const std::string& name : folderEntries(folder)) {
        const std::string path = folder + "/" + name;
        struct stat info;
        if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            for (const std::string& inner : folderEntries(path))
                std::remove((path + "/" + inner).c_str());
            rmdir(path.c_str());
        } else {
            std::remove(path.c_str());
        }
    }
    rmdir(folder.c_str());
}

// A small run shared by the path tests. A reference GIF written to a plain path can then be
// compared byte for byte with what each special path receives.
const std::vector<std::string> gifRun = {"--size", "64x48", "--seed", "3", "--ticks", "40",
                                         "--every", "4"};

std::vector<std::string> gifArguments(const std::string& path) {
    std::vector<std::string> args = gifRun;
    args.push_back("--gif");
    args.push_back(path);
    return args;
}

// What the output path is before the run, and what must hold after it.
struct OutputPathCase {
    const char* name;
    // Makes the output path (and what it leads to) in the folder.
    void (*make)(const std::string& folder);
    // The expected exit code. mention and imageAt are null when a case does not use them.
    int code;
    const char* mention;   // part of the message when the run is refused
    const char* imageAt;   // where the image must end up, or null
};

const char outputName[] = "out.gif";

// A non-null imageAt names, relative to the folder, the file that must hold the reference bytes.
// Through one link that is the link's target, and through a chain of two it is the new file at the
// end.
const OutputPathCase outputPathCases[] = {
    {"new name", [](const std::string&) {}, 0, nullptr, "out.gif"},
    {"regular file",
     [](const std::string& folder) { writeText(folder + "/out.gif", "an older file"); }, 0,
     nullptr, "out.gif"},
    {"link to a file",
     [](const std::string& folder) {
         writeText(folder + "/real.gif", "an older file");
         // A relative target is resolved against the link's own folder, so out.gif leads to
         // real.gif beside it.
         ASSERT_EQ(symlink("real.gif", (folder + "/out.gif").c_str()), 0);
     },
     0, nullptr, "real.gif"},
    {"links to a new name in a subfolder",
     [](const std::string& folder) {
         ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0700), 0);
         // second holds an absolute path to a file not yet made, and out.gif points to second. The
         // run has to follow both links and create new.gif inside sub.
         ASSERT_EQ(symlink((folder + "/sub/new.gif").c_str(), (folder + "/second").c_str()), 0);
         ASSERT_EQ(symlink("second", (folder + "/out.gif").c_str()), 0);
     },
     0, nullptr, "sub/new.gif"},
    {"link loop",
     [](const std::string& folder) {
         // Each link points at the other, so resolving out.gif never ends, and the run must fail
         // while the links stay as they were.
         ASSERT_EQ(symlink("loop", (folder + "/out.gif").c_str()), 0);
         ASSERT_EQ(symlink("out.gif", (folder + "/loop").c_str()), 0);
     },
     2, "cannot write", nullptr},
    {"FIFO that nobody reads",
     [](const std::string& folder) { ASSERT_EQ(mkfifo((folder + "/out.gif").c_str(), 0600), 0); },
     2, "a FIFO that nobody reads", nullptr},
    {"socket",
     [](const std::string& folder) {
         const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
         ASSERT_GE(listening, 0);
         sockaddr_un address = {};
         address.sun_family = AF_UNIX;
         const std::string path = folder + "/out.gif";
         // sun_path must hold the path and its terminator, so a very long temporary folder name is
         // stopped here before the copy.
         ASSERT_LT(path.size(), sizeof address.sun_path);
         std::strcpy(address.sun_path, path.c_str());
         ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         close(listening);  // the socket file stays
     },
     2, "it is a socket", nullptr},
    {"folder",
     [](const std::string& folder) { ASSERT_EQ(mkdir((folder + "/out.gif").c_str(), 0700), 0); },
     2, "it is a folder", nullptr},
};

// Lets gtest print a case by its name in test output instead of as raw bytes.
void PrintTo(const OutputPathCase& test, std::ostream* out) { *out << test.name; }

// Each case gets its own fresh folder under /tmp from mkdtemp, removed in TearDown. When GIF
// support is missing, SetUp skips and leaves folder empty, which TearDown checks.
class OutputPathTest : public ::testing::TestWithParam<OutputPathCase> {
protected:
    void SetUp() override {
        if (!gifAvailable()) GTEST_SKIP() << "this build has no GIF support";
        char name[] = "/tmp/maze-render-paths-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override {
        if (!folder.empty()) removeFolder(folder);
    }
    std::string folder;
};

// A GIF goes where the output path leads and never takes the place of
// anything but a regular file: links stay links, and a FIFO, a socket or a
// folder stays what it was.
TEST_P(OutputPathTest, OnlyRegularFilesAreReplaced) {
    const OutputPathCase& test = GetParam();
    // The reference GIF is made first, in the same folder, from the same run arguments, so
    // equality with it shows the image reached the expected place unchanged. It is removed before
    // make runs so it cannot disturb the checks on the folder.
    const std::vector<uint8_t> expected = [&] {
        const std::string reference = folder + "/reference";
        EXPECT_EQ(runTool(gifArguments(reference)).code, 0);
        std::vector<uint8_t> bytes = fileBytes(reference);
        std::remove(reference.c_str());
        return bytes;
    }();
    ASSERT_GT(expected.size(), 100u);
    test.make(folder);
    // A failed ASSERT inside make only left make, so this stops the test before the tool runs on a
    // half-built path.
    if (HasFatalFailure()) return;
    const std::string path = folder + "/" + outputName;
    // Zero-initialised, so when nothing exists at the path, as for a new name, st_mode stays 0 and
    // the kind checks below are skipped.
    struct stat before = {};
    lstat(path.c_str(), &before);
    char linkBefore[512] = "";
    if (S_ISLNK(before.st_mode)) {
        // readlink does not add a terminator, so one byte is held back and the buffer starts
        // zeroed.
        ASSERT_GT(readlink(path.c_str(), linkBefore, sizeof linkBefore - 1), 0);
    }

    RunResult r = runTool(gifArguments(path));
    EXPECT_EQ(r.code, test.code);
    if (test.mention) {
        ASSERT_EQ(r.err.size(), 1u);
        EXPECT_EQ(r.err[0].rfind("maze-render: ", 0), 0u) << r.err[0];
        EXPECT_NE(r.err[0].find(test.mention), std::string::npos) << r.err[0];
    } else {
        EXPECT_TRUE(r.err.empty()) << r.err[0];
    }
    if (test.imageAt) {
        EXPECT_EQ(fileBytes(folder + "/" + test.imageAt), expected);
    }

    struct stat after = {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    // For anything that was there other than a regular file, the same kind and the same inode must
    // be there after the run. The object was used in place, not replaced by a new file of the same
    // name.
    if (!S_ISREG(before.st_mode) && before.st_mode != 0) {
        // Whatever stood there is still there, the same one.
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    if (S_ISLNK(before.st_mode)) {
        char linkAfter[512] = "";
        ASSERT_GT(readlink(path.c_str(), linkAfter, sizeof linkAfter - 1), 0);
        EXPECT_STREQ(linkAfter, linkBefore);
    }
    std::vector<std::string> left = folderEntries(folder);
    // Only sub is searched one level down, because the link-chain case is the only one that makes
    // a subfolder.
    if (std::find(left.begin(), left.end(), "sub") != left.end())
        for (const std::string& name : folderEntries(folder + "/sub")) left.push_back(name);
    // No .partial name may remain, whether the run succeeded or was refused.
    for (const std::string& name : left)
        EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputPathTest, ::testing::ValuesIn(outputPathCases));

// A FIFO with a reader gets the image through it, byte for byte, and stays
// a FIFO.
TEST(RenderOutputPaths, AFifoWithAReaderGetsTheImage) {
    if (!gifAvailable()) GTEST_SKIP() << "this build has no GIF support";
    char name[] = "/tmp/maze-render-fifo-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = name;
    const std::string reference = folder + "/reference.gif";
    ASSERT_EQ(runTool(gifArguments(reference)).code, 0);
    const std::vector<uint8_t> expected = fileBytes(reference);
    const std::string fifo = folder + "/out.gif";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct stat before;
    ASSERT_EQ(lstat(fifo.c_str(), &before), 0);

    // The reader is there before the renderer starts; it reads until the
    // renderer has finished and the FIFO is empty.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::atomic<bool> finished{false};
    RunResult r{};
    // The tool runs in a second thread because a pipe holds only so much. One thread both writing
    // and reading could block on a full FIFO.
    std::thread writer([&] {
        r = runTool(gifArguments(fifo));
        finished = true;
    });
    std::vector<uint8_t> received;
    for (;;) {
        // finished is read before the read call. If the writer had already finished and this read
        // then returns nothing, all data has been drained. Reading finished after the read could
        // stop while bytes written in between are still waiting.
        const bool wasFinished = finished;
        uint8_t buffer[4096];
        // A nonblocking read returns 0 when no writer is attached, and fails with EAGAIN when a
        // writer is attached but no data is waiting. Both cases fall through to waiting.
        const ssize_t got = read(reader, buffer, sizeof buffer);
        if (got > 0) {
            received.insert(received.end(), buffer, buffer + got);
            continue;
        }
        if (wasFinished) break;
        pollfd wait = {reader, POLLIN, 0};
        // poll waits up to 10 ms for data. The extra sleep when read returned 0 keeps the loop
        // from spinning if poll returns at once while no writer is attached.
        poll(&wait, 1, 10);
        if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    writer.join();
    close(reader);
    EXPECT_EQ(r.code, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_EQ(received, expected);
    struct stat after;
    ASSERT_EQ(lstat(fifo.c_str(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);
    // Only reference.gif and the FIFO remain, so no temporary file was left beside the FIFO.
    EXPECT_EQ(folderEntries(folder).size(), 2u);
    removeFolder(folder);
}

// A pipe named through /proc, as /dev/stdout names the standard output: the
// link names no file, and the image goes into the pipe.
TEST(RenderOutputPaths, ADescriptorsNameInProcGetsTheImage) {
    if (!gifAvailable()) GTEST_SKIP() << "this build has no GIF support";
    char name[] = "/tmp/maze-render-proc-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = name;
    ASSERT_EQ(runTool(gifArguments(folder + "/reference.gif")).code, 0);
    const std::vector<uint8_t> expected = fileBytes(folder + "/reference.gif");
    removeFolder(folder);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // A /proc link to the pipe's write end in this same process, which the tool runs inside.
    // Opening the path opens the pipe, not a file in a folder.
    const std::string path = "/proc/self/fd/" + std::to_string(ends[1]);
    RunResult r{};
    std::thread writer([&] {
        r = runTool(gifArguments(path));
        close(ends[1]);  // the end of the image
    });
    std::vector<uint8_t> received;
    uint8_t buffer[4096];
    ssize_t got;
    // read gives 0 only when no write end is open any more. The loop ending therefore also shows
    // that the tool closed the descriptor it opened.
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0)
        received.insert(received.end(), buffer, buffer + got);
    writer.join();
    close(ends[0]);
    EXPECT_EQ(r.code, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_EQ(received, expected);
}

// A character device (made here with /dev/null's numbers, so that the
// system's own is never at stake) is written through and stays the device.
TEST(RenderOutputPaths, ACharacterDeviceIsWrittenThroughNotReplaced) {
    if (!gifAvailable()) GTEST_SKIP() << "this build has no GIF support";
    char name[] = "/tmp/maze-render-device-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = name;
    const std::string device = folder + "/null";
    // Making a character device usually needs privileges. Without them the test removes its folder
    // and skips.
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        const int error = errno;
        rmdir(folder.c_str());
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(error);
    }
    struct stat before;
    ASSERT_EQ(lstat(device.c_str(), &before), 0);
    RunResult r = runTool(gifArguments(device));
    EXPECT_EQ(r.code, 0) << (r.err.empty() ? "" : r.err[0]);
    struct stat after;
    ASSERT_EQ(lstat(device.c_str(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);
    // An equal st_rdev means the node still names the same device numbers.
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    // The folder holds only the device, so no temporary file or replacement was left.
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"null"});
    removeFolder(folder);
}

// PNG frames go through the same path rules: a frame's name that is a link
// leads the frame to the link's file.
TEST(RenderOutputPaths, PngFramesFollowLinks) {
    if (!pngAvailable()) GTEST_SKIP() << "this build has no PNG support";
    char name[] = "/tmp/maze-render-png-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = name;
    ASSERT_EQ(mkdir((folder + "/frames").c_str(), 0700), 0);
    writeText(folder + "/kept.png", "an older file");
    // The link in frames points up to kept.png. After the run it must still be a link, and
    // kept.png must start with the PNG signature, so tick 0 was written through the link, while
    // tick 1 is a new file.
    ASSERT_EQ(symlink("../kept.png", (folder + "/frames/tick-000000.png").c_str()), 0);
    RunResult r = runTool({"--size", "64x48", "--seed", "3", "--ticks", "1", "--png",
                           folder + "/frames"});
    EXPECT_EQ(r.code, 0) << (r.err.empty() ? "" : r.err[0]);
    struct stat link;
    ASSERT_EQ(lstat((folder + "/frames/tick-000000.png").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    const std::vector<uint8_t> kept = fileBytes(folder + "/kept.png");
    // 0x89 followed by P, N and G is the start of the PNG file signature.
    const std::vector<uint8_t> signature = {0x89, 'P', 'N', 'G'};
    ASSERT_GE(kept.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(kept.begin(), kept.begin() + 4), signature);
    EXPECT_EQ(fileBytes(folder + "/frames/tick-000001.png").size() > 4, true);
    removeFolder(folder);
}

// ------------------------------------------------------------ stop signals

// maze-render stopped by a signal while it writes an image: the temporary
// file goes, and the process ends as the signal ends it.
struct StopCase {
    const char* name;
    int signal;
    bool png;
};

// Three stop signals on a GIF write and one on a PNG write, so each signal and both writers are
// covered.
const StopCase stopCases[] = {
    {"SIGINT, GIF", SIGINT, false},
    {"SIGTERM, GIF", SIGTERM, false},
    {"SIGHUP, GIF", SIGHUP, false},
    {"SIGTERM, PNG", SIGTERM, true},
};

void PrintTo(const StopCase& test, std::ostream* out) { *out << test.name; }

class StopSignalTest : public ::testing::TestWithParam<StopCase> {};

// Names below folder (and one level of subfolders) holding ".partial".
std::vector<std::string> partialFiles(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : folderEntries(folder)) {
        if (name.find(".partial") != std::string::npos) found.push_back(name);
        for (const std::string& inner : folderEntries(folder + "/" + name))
            if (inner.find(".partial") != std::string::npos) found.push_back(name + "/" + inner);
    }
    return found;
}

// Starts maze-render with the arguments after its name. It starts with the
// default actions of the stop signals and nothing blocked, whatever this
// test program was given (nohup ignores SIGHUP), except that SIGHUP is
// ignored when asked for. 0 when it could not be started.
pid_t spawnRender(const std::vector<std::string>& arguments, bool hangupIgnored) {
    std::vector<std::string> args = {MAZE_RENDER_PROGRAM};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers are writable chars inside args, which outlives the posix_spawn call.
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    if (!hangupIgnored) sigaddset(&defaults, SIGHUP);
    sigemptyset(&none);
    // POSIX_SPAWN_SETSIGDEF resets the listed signals to their default actions in the child, and
    // POSIX_SPAWN_SETSIGMASK gives it an empty mask. SIGHUP is left off the reset list when it
    // must stay ignored.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The child's standard output goes to /dev/null, and its message stream is the one this
    // process has.
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    // An ignored action is inherited: ignored here for the moment of the start.
    SavedSignalActions saved({SIGHUP});
    if (hangupIgnored) signal(SIGHUP, SIG_IGN);
    pid_t child = 0;
    // environ passes this process's environment unchanged. A failed spawn becomes 0, so callers
    // can test child > 0.
    if (posix_spawn(&child, argv[0], &files, &attributes, argv.data(), environ) != 0) child = 0;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    return child;
}

// Waits up to 30 s until a temporary file exists below folder.
bool waitForPartialFile(const std::string& folder) {
    const auto start = std::chrono::steady_clock::now();
    // Checks every 2 ms against a steady clock, so a change of the wall clock cannot stretch or
    // cut the 30 s.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        if (!partialFiles(folder).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST_P(StopSignalTest, LeavesNoPartialFile) {
    const StopCase& test = GetParam();
    if (test.png ? !pngAvailable() : !gifAvailable()) GTEST_SKIP() << "no support for the format";
    char name[] = "/tmp/maze-render-stop-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = name;
    // Long runs; the PNG frames are large, so that writing them is most of
    // the run.
    std::vector<std::string> args = {"--seed", "5", "--ticks", "100000000"};
    if (test.png) {
        args.insert(args.end(), {"--size", "2400x1800", "--png", folder + "/frames"});
    } else {
        args.insert(args.end(), {"--size", "320x240", "--every", "4", "--gif", folder + "/life.gif"});
    }
    // The child starts with default actions, so SIGINT, SIGTERM and SIGHUP would each end it
    // outright unless the tool handles them itself.
    const pid_t child = spawnRender(args, false);
    ASSERT_GT(child, 0);
    // The signal is sent only after a .partial file appears, so it arrives while an image is being
    // written. If none appears within 30 s, the signal is still sent and the other checks still
    // run.
    EXPECT_TRUE(waitForPartialFile(folder)) << "no temporary file appeared";
    kill(child, test.signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFSIGNALED shows that the child ended by the signal itself, not by calling exit after its
    // cleanup, so its parent sees the same end as for an uncaught signal.
    EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), test.signal);
    }
    // A PNG run may leave finished frames, so only .partial names are checked for it. The GIF's
    // only file is unfinished, so the GIF folder must end up empty.
    EXPECT_EQ(partialFiles(folder), std::vector<std::string>{});
    if (!test.png) {
        EXPECT_EQ(folderEntries(folder), std::vector<std::string>{});
    }
    removeFolder(folder);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::ValuesIn(stopCases));

// Started with SIGHUP ignored (nohup): a hangup changes nothing, and a later
// SIGTERM still removes the temporary file.
TEST(RenderStopSignals, AHangupIgnoredAtStartStaysIgnored) {
    if (!gifAvailable()) GTEST_SKIP() << "this build has no GIF support";
    char name[] = "/tmp/maze-render-nohup-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string folder = name;
    const pid_t child = spawnRender({"--seed", "5", "--ticks", "100000000", "--size", "320x240",
                                     "--every", "4", "--gif", folder + "/life.gif"},
                                    true);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(waitForPartialFile(folder)) << "no temporary file appeared";
    kill(child, SIGHUP);
    // 300 ms gives the hangup time to end the child had it not been ignored. With WNOHANG, waitpid
    // returns 0 while the child still runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "ended by an ignored SIGHUP";
    // Exactly one temporary file exists, because the GIF is still being written.
    EXPECT_EQ(partialFiles(folder).size(), 1u);
    kill(child, SIGTERM);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    // After SIGTERM nothing is left, neither the temporary file nor a finished life.gif.
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{});
    removeFolder(folder);
}
#endif

}  // namespace
