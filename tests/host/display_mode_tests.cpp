// The display mode for screen-saver daemons on the headless backend: its
// arguments, frames identical to maze-render's at the window's size, a new
// maze on resize, no reaction to input, and the end when the window goes.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/display_mode.h"
#include "maze/maze.h"
#include "platform/headless.h"
#include "tools/frames.h"
#include "tools/render.h"

namespace {

// The display's "foreign" window, standing for a daemon's window.
HWND const daemonWindow = reinterpret_cast<HWND>(uintptr_t(0x2a00007));

// What maze-render prints with --hash for the first `ticks` ticks.
std::vector<std::string> renderHashes(int width, int height, uint32_t seed, int ticks) {
    // Runs maze-render in this process with a fixed seed and hash output, so the lines it prints
    // are the reference frames. Callers index the result by tick, starting at 1, and assert that
    // it holds ticks + 1 lines.
    RenderOptions options;
    options.width = width;
    options.height = height;
    options.seeded = true;
    options.seed = seed;
    options.ticks = ticks;
    options.hash = true;
    // Both streams go to temporary files, so nothing reaches the console; only the output file is
    // read back.
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    EXPECT_EQ(runRender(options, out, err), renderOk);
    // Rewinds so that reading starts at the first line runRender wrote, not at the end where
    // writing stopped.
    rewind(out);
    std::vector<std::string> hashes;
    char line[200];
    while (fgets(line, sizeof line, out)) {
        // Each hash is the 16 hex digits after "fnv ". A line without them still adds an entry (an
        // empty one), so later lines keep their tick index and that tick simply fails to match.
        const char* fnv = strstr(line, "fnv ");
        hashes.push_back(fnv ? std::string(fnv + 4, 16) : std::string());
    }
    fclose(out);
    fclose(err);
    return hashes;
}

// The hash maze-render gives a frame, of what the window shows: the picture
// laid out as a bottom-up 24-bit image, blue-green-red, rows padded to 4 bytes.
std::string shownHash(HWND window, int width, int height) {
    // A missing picture, or one whose size is not width × height × 3, gives a text that no hash
    // can equal, so the comparison fails with a readable value.
    const std::vector<uint8_t>* shown = headlessShown(window);
    if (!shown || shown->size() != size_t(width) * size_t(height) * 3u) return "no picture";
    // Rounds each row up to a multiple of 4 bytes. For example, width 5 gives 15 + 3 = 18, masked
    // to 16; width 160 gives 480, which is already a multiple of 4.
    const size_t stride = (size_t(width) * 3u + 3u) & ~size_t(3);
    // Zero-filled because the padding bytes are part of the hashed buffer and must match
    // maze-render's.
    std::vector<uint8_t> stored(stride * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = shown->data() + size_t(y) * size_t(width) * 3u;
        // Row y of the shown picture becomes row height − 1 − y, because the stored image runs
        // bottom-up.
        uint8_t* target = stored.data() + size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            // The first and third bytes of each pixel trade places; the middle byte stays where it
            // is.
            target[3 * x] = source[3 * x + 2];
            target[3 * x + 1] = source[3 * x + 1];
            target[3 * x + 2] = source[3 * x];
        }
    }
    char hex[17];
    // Hashes the whole padded buffer and formats it as 16 hex digits, the same form renderHashes
    // extracts.
    formatHex64(fnv1a64(stored.data(), stored.size()), hex);
    return hex;
}

// Each test gets a freshly started headless backend, its own SaverSession and its own error file.
class DisplayModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        headlessStart();
        // Every tick shown, so that each frame can be compared.
        headlessSetRefreshRate(200);
        // Collects what startDisplayMode writes to its error stream; errText reads it back.
        err = tmpfile();
    }
    void TearDown() override {
        DestroyWindow(session.saverWindow);
        session.stop();
        fclose(err);
    }
    // Starts the mode on the daemon's window of the given size.
    HWND start(int width, int height, uint32_t seed) {
        // The foreign window's rectangle is the size the mode is expected to draw at.
        headlessAddForeignWindow(daemonWindow, RECT{0, 0, width, height}, nullptr);
        DisplayModeOptions options;
        options.windowGiven = true;
        // The mode gets the daemon's window as a 32-bit id, the handle's value, just as it would
        // from --window-id.
        options.windowId = uint32_t(reinterpret_cast<uintptr_t>(daemonWindow));
        options.seeded = true;
        options.seed = seed;
        // On failure, the text written to err is added to the message so the reason is visible.
        EXPECT_EQ(startDisplayMode(session, options, nullptr, err), 0) << errText();
        // Returns the mode's own window, which is null if the start failed; callers assert that it
        // is not null.
        return session.saverWindow;
    }
    std::string errText() {
        // Rewinds first, so every call returns everything written to err so far, not just what
        // came after the last call.
        rewind(err);
        std::string text;
        char buffer[256];
        while (fgets(buffer, sizeof buffer, err)) text += buffer;
        return text;
    }
    FILE* err = nullptr;
    // Each test's own saver, made fresh with the fixture.
    SaverSession session;
};

// 4294967295 is the largest 32-bit value and 4294967296 is one past it. Zero is refused in both
// bases, and so is any sign, space or trailing non-digit.
TEST(DisplayModeArguments, WindowIds) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t id;
    } cases[] = {
        {"0x2a00007", true, 0x2a00007}, {"0X2A00007", true, 0x2a00007}, {"44040199", true, 44040199},
        {"4294967295", true, 0xFFFFFFFFu}, {"0xffffffff", true, 0xFFFFFFFFu},
        {"4294967296", false, 0}, {"0x100000000", false, 0}, {"0", false, 0}, {"0x0", false, 0},
        {"", false, 0}, {"0x", false, 0}, {"-5", false, 0}, {"+5", false, 0}, {" 5", false, 0},
        {"5 ", false, 0}, {"12abc", false, 0}, {"0x12g", false, 0},
        {"99999999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        // Starts at 7, so an accepted text that never wrote the id would be caught. After a
        // refusal the id is not checked.
        uint32_t id = 7;
        EXPECT_EQ(parseWindowId(c.text, &id), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(id, c.id) << c.text;
        }
    }
}

// Each case gives the arguments, the environment value, whether the display mode is wanted, the
// parse status and, on success, the fields parsing must set.
TEST(DisplayModeArguments, CommandLines) {
    struct Case {
        std::vector<const char*> argv;  // after the program's name
        const char* environment;        // XSCREENSAVER_WINDOW
        bool wanted;
        int status;
        bool root, windowGiven;
        uint32_t id;
        bool seeded;
        uint32_t seed;
    } cases[] = {
        {{"--root"}, nullptr, true, 0, true, false, 0, false, 0},
        {{"-root"}, "0x400001", true, 0, true, false, 0, false, 0},
        {{}, "0x400001", true, 0, true, false, 0, false, 0},
        {{}, "", false, 0, true, false, 0, false, 0},
        {{}, nullptr, false, 0, true, false, 0, false, 0},
        {{"--window-id", "0x400001"}, nullptr, true, 0, false, true, 0x400001, false, 0},
        {{"--window-id=4194305"}, nullptr, true, 0, false, true, 0x400001, false, 0},
        {{"--seed", "42", "--root"}, nullptr, true, 0, true, false, 0, true, 42},
        {{"--root", "--seed=4294967295"}, nullptr, true, 0, true, false, 0, true, 0xFFFFFFFFu},
        {{"--root", "--seed", "4294967296"}, nullptr, true, displayBadInput, false, false, 0, false, 0},
        {{"--root", "--seed"}, nullptr, true, displayBadInput, false, false, 0, false, 0},
        {{"--window-id"}, nullptr, true, displayBadInput, false, false, 0, false, 0},
        {{"--window-id", "window"}, nullptr, true, displayBadInput, false, false, 0, false, 0},
        {{"--window-id", "0"}, nullptr, true, displayBadInput, false, false, 0, false, 0},
        {{"--root", "--window-id", "5"}, nullptr, true, displayBadInput, false, false, 0, false, 0},
        {{"--root", "/s"}, nullptr, true, displayBadInput, false, false, 0, false, 0},
        {{"--root", "--geometry"}, nullptr, true, displayBadInput, false, false, 0, false, 0},
        // The saver's own switches are not the display mode.
        {{"/s"}, "0x400001", false, 0, false, false, 0, false, 0},
        {{"/p", "1234"}, nullptr, false, 0, false, false, 0, false, 0},
        {{"-s"}, nullptr, false, 0, false, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        // The program name is prepended because both functions take the whole argv, including its
        // first entry.
        std::vector<const char*> argv = {"mazesaver"};
        argv.insert(argv.end(), c.argv.begin(), c.argv.end());
        std::string label;
        // Joins the arguments so that any failure names the command line that caused it.
        for (const char* a : argv) label += std::string(a) + " ";
        EXPECT_EQ(wantsDisplayMode(int(argv.size()), argv.data(), c.environment), c.wanted)
            << label;
        // Unwanted lines are not parsed. For example, "/s" with the environment set stays with the
        // saver's switches, and an empty environment value counts as unset.
        if (!c.wanted) continue;
        DisplayModeOptions options;
        std::string message;
        EXPECT_EQ(parseDisplayMode(int(argv.size()), argv.data(), &options, &message), c.status)
            << label;
        // A refused line must come with a message; its fields are not checked.
        if (c.status != 0) {
            EXPECT_FALSE(message.empty()) << label;
            continue;
        }
        // With only the environment set, parsing reports root and no window id; the window itself
        // is resolved later by startDisplayMode.
        EXPECT_EQ(options.root, c.root) << label;
        EXPECT_EQ(options.windowGiven, c.windowGiven) << label;
        EXPECT_EQ(options.seeded, c.seeded) << label;
        // The id and the seed are compared only when given, since otherwise their values are not
        // checked.
        if (c.windowGiven) {
            EXPECT_EQ(options.windowId, c.id) << label;
        }
        if (c.seeded) {
            EXPECT_EQ(options.seed, c.seed) << label;
        }
    }
}

// A seed means the same here as in maze-render: whatever text one takes, the
// other takes with the same value, and what one refuses the other refuses.
TEST(DisplayModeArguments, SeedsAreReadAsMazeRenderReadsThem) {
    // The texts cover leading zeros, the 32-bit limit, overflow, signs, spaces, hex, an exponent,
    // trailing letters and a non-ASCII byte sequence. Only agreement between the two parsers is
    // required.
    const char* texts[] = {
        "0", "1", "00000000001", "0000000000000000000000000000042", "4294967295",
        "04294967295", "4294967296", "99999999999999999999999", "", "-1", "+1", " 1", "1 ",
        "0x10", "1e3", "12a", "\xef\xbc\x91",
    };
    for (const char* text : texts) {
        // Render's argv has no program name and display's does, hence the counts 2 and 4.
        const char* renderArgv[] = {"--seed", text};
        RenderOptions render;
        // Starts empty, so the failure message stays readable when render accepts the text.
        char reason[400] = "";
        const bool renderTakes =
            parseRenderOptions(2, renderArgv, &render, reason, sizeof reason) == renderOk;
        const char* displayArgv[] = {"mazesaver", "--root", "--seed", text};
        DisplayModeOptions display;
        std::string message;
        const bool displayTakes = parseDisplayMode(4, displayArgv, &display, &message) == 0;
        EXPECT_EQ(displayTakes, renderTakes) << "'" << text << "': " << message << reason;
        // Seeds are compared only when both parsers accepted the text.
        if (displayTakes && renderTakes) {
            EXPECT_TRUE(display.seeded) << text;
            EXPECT_EQ(display.seed, render.seed) << text;
        }
    }
    // The cases above hold both answers.
    DisplayModeOptions options;
    std::string message;
    // Leading zeros are read as decimal 1, here in the --seed=value form combined with
    // --window-id.
    const char* leadingZeros[] = {"mazesaver", "--window-id", "7", "--seed=00000000001"};
    ASSERT_EQ(parseDisplayMode(4, leadingZeros, &options, &message), 0) << message;
    EXPECT_EQ(options.seed, 1u);
    // Reuses options from the previous call; only the status is checked, and 2^32 is refused.
    const char* tooLarge[] = {"mazesaver", "--root", "--seed", "4294967296"};
    EXPECT_EQ(parseDisplayMode(4, tooLarge, &options, &message), displayBadInput);
}

// Every frame of a whole maze life is maze-render's frame of the same tick.
TEST_F(DisplayModeTest, FramesAreMazeRendersAtTheWindowSize) {
    // 3000 ticks of 5 ms each are 15 s of simulated time, enough for a whole maze life.
    const int width = 160, height = 120, ticks = 3000;
    std::vector<std::string> expected = renderHashes(width, height, 42, ticks);
    ASSERT_EQ(expected.size(), size_t(ticks + 1));
    HWND window = start(width, height, 42);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(session.saverMode, 2);
    int mismatches = 0;
    bool walked = false;
    // Stops after three mismatches so a broken run does not flood the output.
    for (int tick = 1; tick <= ticks && mismatches < 3; ++tick) {
        headlessRunFor(5);
        // Records whether the engine ever reached the walk, so the comparison is known to have
        // covered more than building the maze.
        walked = walked || session.saverEngine.phase() == MazePhase::walking;
        std::string got = shownHash(window, width, height);
        if (got != expected[size_t(tick)]) {
            ++mismatches;
            ADD_FAILURE() << "tick " << tick << ": shown " << got << ", maze-render "
                          << expected[size_t(tick)];
        }
    }
    EXPECT_TRUE(walked) << "the run never reached the walk";
}

// A resize starts a new maze at the new size, the one maze-render draws from
// the generator's state at that moment.
TEST_F(DisplayModeTest, ResizeStartsANewMazeAtTheNewSize) {
    HWND window = start(200, 150, 7);
    ASSERT_NE(window, nullptr);
    // 200 ms is 40 ticks of the first maze before the resize.
    headlessRunFor(5 * 40);
    // Read before the resize: the new maze must equal the one maze-render draws when seeded with
    // this state.
    uint32_t state = session.saverEngine.randomState();
    headlessResizeForeignWindow(daemonWindow, 240, 100);
    const int ticks = 200;
    std::vector<std::string> got;
    for (int tick = 1; tick <= ticks; ++tick) {
        headlessRunFor(5);
        got.push_back(shownHash(window, 240, 100));
    }
    EXPECT_EQ(session.saverEngine.mazeState.screenWidth, 240);
    EXPECT_EQ(session.saverEngine.mazeState.screenHeight, 100);
    EXPECT_EQ(session.saverEngine.frameImage.width(), 240);
    EXPECT_EQ(session.saverEngine.frameImage.height(), 100);
    DestroyWindow(window);
    // got has no entry for tick 0, so got[tick − 1] is compared with expected[tick].
    std::vector<std::string> expected = renderHashes(240, 100, state, ticks);
    ASSERT_EQ(expected.size(), size_t(ticks + 1));
    for (int tick = 1; tick <= ticks; ++tick)
        ASSERT_EQ(got[size_t(tick - 1)], expected[size_t(tick)]) << "tick " << tick;
}

// The daemon owns input: keys, buttons, motion and close requests change
// nothing, and the pointer is neither read, moved nor hidden.
TEST_F(DisplayModeTest, InputEndsNothingAndThePointerIsLeftAlone) {
    HWND window = start(320, 240, 3);
    ASSERT_NE(window, nullptr);
    headlessInput(WM_KEYDOWN, 'A', 0);
    headlessInput(WM_SYSKEYDOWN, 'X', 0);
    headlessInput(WM_LBUTTONDOWN, 0, 0);
    headlessInput(WM_RBUTTONDOWN, 0, 0);
    // Twenty pointer moves of 10 pixels each, which the mode must ignore.
    for (int i = 0; i < 20; ++i) headlessMouseMove(100 + 10 * i, 100 + 10 * i);
    PostMessageA(window, WM_CLOSE, 0, 0);
    // 500 ms is 100 ticks of 5 ms; requiring more than 90 presents leaves a margin for timing.
    headlessRunFor(500);
    EXPECT_TRUE(IsWindow(window));
    // An empty call list shows the pointer was neither read, moved nor hidden.
    EXPECT_TRUE(headlessCursorCalls().empty());
    EXPECT_TRUE(headlessCursorVisible());
    int code = -1;
    EXPECT_FALSE(headlessQuitSeen(&code));
    EXPECT_GT(headlessPresentCount(window), 90);
}

// The daemon destroys its window: the mode ends with exit code 0, timer
// killed and images released.
TEST_F(DisplayModeTest, EndsWhenTheWindowGoes) {
    HWND window = start(320, 240, 3);
    ASSERT_NE(window, nullptr);
    headlessRunFor(100);
    // The mode's window is expected to be gone as soon as the daemon's window is removed, without
    // running the loop.
    headlessRemoveForeignWindow(daemonWindow);
    EXPECT_FALSE(IsWindow(window));
    // Another 10 ms lets the loop see the quit. A frame image of width 0 then shows the images
    // were released.
    headlessRunFor(10);
    int code = -1;
    EXPECT_TRUE(headlessQuitSeen(&code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(headlessTimers().empty());
    EXPECT_EQ(session.saverEngine.frameImage.width(), 0);
}

TEST_F(DisplayModeTest, AWindowThatDoesNotExistIsReported) {
    DisplayModeOptions options;
    options.windowGiven = true;
    // No foreign window is registered under this id, so the start must fail and report the id in
    // hex.
    options.windowId = 0x1234;
    EXPECT_EQ(startDisplayMode(session, options, nullptr, err), displayNoWindow);
    EXPECT_NE(errText().find("no window 0x1234"), std::string::npos) << errText();
    EXPECT_EQ(session.saverWindow, nullptr);
}

TEST_F(DisplayModeTest, TheDaemonsWindowComesFromItsEnvironment) {
    // The hexadecimal form one daemon writes and the decimal form another
    // writes name the same window.
    for (const char* text : {"0x2a00007", "44040199"}) {
        // Restarts the backend on each pass but keeps the same session. 0x2a00007 is 44040199 in
        // decimal.
        headlessStart();
        headlessAddForeignWindow(daemonWindow, RECT{0, 0, 64, 48}, nullptr);
        DisplayModeOptions options;
        // With root set, the window comes from the environment text, and its 64 × 48 size is what
        // the maze uses.
        options.root = true;
        EXPECT_EQ(startDisplayMode(session, options, text, err), 0) << text << ": " << errText();
        EXPECT_TRUE(IsWindow(session.saverWindow)) << text;
        EXPECT_EQ(session.saverEngine.mazeState.screenWidth, 64) << text;
        EXPECT_EQ(session.saverEngine.mazeState.screenHeight, 48) << text;
    }
    headlessStart();
    headlessAddForeignWindow(daemonWindow, RECT{0, 0, 64, 48}, nullptr);
    DisplayModeOptions options;
    options.root = true;
    // 'g' is not a hex digit, so the environment value is refused, and the message quotes the
    // variable and its value.
    EXPECT_EQ(startDisplayMode(session, options, "0x2a0000g", err), displayBadInput);
    EXPECT_NE(errText().find("XSCREENSAVER_WINDOW='0x2a0000g'"), std::string::npos);
    EXPECT_FALSE(IsWindow(session.saverWindow));
}

}  // namespace
