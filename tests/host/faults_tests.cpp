// Faults the saver survives: images that cannot be created, a timer that
// cannot be set, and the preview's parent window going away.
#include <stdlib.h>

#include <cstring>

#include "host_fixture.h"

namespace {

class FaultTest : public HostTest {
protected:
    SavedEnvironment faults{"MAZESAVER_FAULTS", nullptr};

    HWND start(bool preview) {
        return preview ? startPreview(reinterpret_cast<HWND>(0x4321), RECT{0, 0, 160, 120})
                       : startFullScreen();
    }

    // Full screen closes on a key; a preview's close request destroys it.
    void askToClose(HWND window, bool preview) {
        if (preview)
            PostMessageA(window, WM_CLOSE, 0, 0);
        else
            headlessInput(WM_KEYDOWN, 'A', 0);
        headlessPump();
    }
};

// Pixels of the window that are not black.
int litPixels(HWND window) {
    const std::vector<uint8_t>* shown = headlessShown(window);
    if (!shown) return -1;
    int lit = 0;
    for (size_t i = 0; i + 2 < shown->size(); i += 3)
        lit += ((*shown)[i] | (*shown)[i + 1] | (*shown)[i + 2]) != 0;
    return lit;
}

struct ModeCase {
    const char* name;
    bool preview;
};

const ModeCase modeCases[] = {{"full screen", false}, {"preview", true}};

void PrintTo(const ModeCase& test, std::ostream* out) { *out << test.name; }

class ImageFailureTest : public FaultTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ImageFailureTest, OpensShowsBlackNeverWalksAndClosesOnInput) {
    const bool preview = GetParam().preview;
    faults.set("image");
    HWND window = start(preview);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(session.saverEngine.frameImage.pixels(), nullptr);
    EXPECT_EQ(session.saverEngine.trailImage.pixels(), nullptr);
    EXPECT_EQ(headlessTimers().size(), 1u);
    // Long enough for several whole mazes of this size, had there been a
    // store to draw them in.
    headlessRunFor(20000);
    EXPECT_TRUE(alive(window));
    EXPECT_NE(session.saverEngine.phase(), MazePhase::walking);
    EXPECT_EQ(session.saverEngine.pathMask.buffer(), nullptr);
    EXPECT_EQ(litPixels(window), 0);
    EXPECT_TRUE(headlessMessageBoxes().empty());
    askToClose(window, preview);
    EXPECT_FALSE(alive(window));
    int code = -1;
    EXPECT_TRUE(headlessQuitSeen(&code));
    EXPECT_EQ(code, 0);
}

TEST_P(ImageFailureTest, WithoutTheFaultTheSameRunDrawsAndWalks) {
    // The same run as above with the images there: something is shown and
    // the walker starts, so the checks above can tell the difference.
    HWND window = start(GetParam().preview);
    bool walked = false;
    for (int second = 0; second < 60 && !walked; ++second) {
        headlessRunFor(1000);
        walked = session.saverEngine.phase() == MazePhase::walking;
    }
    EXPECT_TRUE(walked);
    EXPECT_GT(litPixels(window), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ImageFailureTest, ::testing::ValuesIn(modeCases));

class TimerFailureTest : public FaultTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(TimerFailureTest, NothingAnimatesAndInputStillCloses) {
    const bool preview = GetParam().preview;
    faults.set("timer");
    HWND window = start(preview);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(session.timerId, 0u);
    EXPECT_TRUE(headlessTimers().empty());
    EXPECT_EQ(countLog("SetTimer 5"), 0);
    const size_t bytes = size_t(session.saverEngine.frameImage.rowBytes()) * size_t(session.saverEngine.frameImage.height());
    ASSERT_GT(bytes, 0u);
    std::vector<uint8_t> before(session.saverEngine.frameImage.pixels(), session.saverEngine.frameImage.pixels() + bytes);
    headlessRunFor(2000);
    EXPECT_TRUE(alive(window));
    EXPECT_EQ(headlessPresentCount(window), 0);
    EXPECT_EQ(litPixels(window), 0);
    EXPECT_EQ(memcmp(before.data(), session.saverEngine.frameImage.pixels(), bytes), 0);
    askToClose(window, preview);
    EXPECT_FALSE(alive(window));
    EXPECT_EQ(session.saverEngine.frameImage.pixels(), nullptr);
    EXPECT_TRUE(headlessCursorVisible());
    int code = -1;
    EXPECT_TRUE(headlessQuitSeen(&code));
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, TimerFailureTest, ::testing::ValuesIn(modeCases));

// The whole program with no timer: its message loop waits for input and
// ends on a key with exit code 0.
void pressKeyOnce(void* context) {
    int* calls = static_cast<int*>(context);
    if ((*calls)++ == 0) headlessInput(WM_KEYDOWN, 'A', 0);
}

TEST_F(FaultTest, ProgramWithoutTimerEndsOnKeyWithZero) {
    faults.set("timer");
    headlessSetScreenSize(320, 200);
    int calls = 0;
    headlessSetIdleHook(pressKeyOnce, &calls);
    char text[] = "/s";
    EXPECT_EQ(session.runSaver(session.moduleInstance, text), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(IsWindow(session.saverWindow));
    EXPECT_EQ(headlessPresentCount(session.saverWindow), 0);
    EXPECT_TRUE(headlessMessageBoxes().empty());
}

TEST_F(FaultTest, FaultNamesAreWholeWords) {
    const struct {
        const char* list;
        int image;
    } cases[] = {{"image", 1},         {"timer,image", 1}, {"timer image", 1},
                 {"images", 0},        {"timer", 0},       {"", 0},
                 {"image-not", 0},     {" ,image, ", 1}};
    for (const auto& test : cases) {
        faults.set(test.list);
        EXPECT_EQ(saverFault("image"), test.image) << "'" << test.list << "'";
    }
    faults.set(nullptr);
    EXPECT_EQ(saverFault("image"), 0);
}

// The preview's parent goes away while the program runs: the message loop
// ends and the program returns 0.
struct ParentScript {
    HWND parent;
    bool removed;
};

void removeParentLater(void* context) {
    ParentScript* script = static_cast<ParentScript*>(context);
    if (!script->removed && headlessTime() >= 200) {
        script->removed = true;
        headlessRemoveForeignWindow(script->parent);
    }
}

TEST_F(FaultTest, PreviewProgramEndsWithZeroWhenParentGoes) {
    ParentScript script = {reinterpret_cast<HWND>(86), false};
    headlessAddForeignWindow(script.parent, RECT{0, 0, 152, 112}, nullptr);
    headlessSetIdleHook(removeParentLater, &script);
    char text[] = "/p 86";
    EXPECT_EQ(session.runSaver(session.moduleInstance, text), 0);
    EXPECT_TRUE(script.removed);
    EXPECT_GE(headlessPresentCount(session.saverWindow), 20);
    EXPECT_FALSE(IsWindow(session.saverWindow));
    EXPECT_EQ(countLog("KillTimer"), 1);
    EXPECT_EQ(session.saverEngine.frameImage.pixels(), nullptr);
    EXPECT_TRUE(headlessMessageBoxes().empty());
}

}  // namespace
