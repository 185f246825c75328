// Mazes seeded and solved off the message loop: with seedings and solves that
// take some ticks, the saver shows exactly the frames of an engine that seeds
// and solves in its own ticks
// (the ticks meanwhile show nothing new), and input closes it while a
// seeding that would take minutes is under way.
#include <cstring>

#include "host_fixture.h"

namespace {

class SeedingTest : public HostTest {
protected:
    void TearDown() override {
        HostTest::TearDown();  // stops any seeding first
        headlessSetThreadLooks(0);
    }
    HWND start(int width, int height, uint32_t seed) {
        session.saverSeed = [seed] { return seed; };
        headlessSetScreenSize(width, height);
        headlessPlaceCursor(10, 10);
        session.saverMode = 2;
        EXPECT_EQ(session.createSaverWindow(0), 0);
        return session.saverWindow;
    }
};

// What the window shows (top-down red, green, blue) is the image.
bool shows(HWND window, const DibImage& image) {
    const std::vector<uint8_t>* shown = headlessShown(window);
    if (!shown || shown->size() != size_t(image.width()) * size_t(image.height()) * 3u) return false;
    for (int32_t y = 0; y < image.height(); ++y) {
        const uint8_t* row = image.rowPointer(y);
        const uint8_t* got = shown->data() + size_t(y) * size_t(image.width()) * 3u;
        for (int32_t x = 0; x < image.width(); ++x)
            if (got[3 * x] != row[3 * x + 2] || got[3 * x + 1] != row[3 * x + 1] ||
                got[3 * x + 2] != row[3 * x])
                return false;
    }
    return true;
}

struct LooksCase {
    const char* name;
    int looks;  // how many ticks a seeding takes; negative: real time
};

void PrintTo(const LooksCase& c, std::ostream* out) { *out << c.name; }

class SeedingFramesTest : public SeedingTest, public ::testing::WithParamInterface<LooksCase> {};

TEST_P(SeedingFramesTest, ShowsTheFramesOfAnEngineThatSeedsInItsTicks) {
    headlessSetThreadLooks(GetParam().looks);
    const int width = 160, height = 120;
    const uint32_t seed = 1767000746;
    MazeEngine reference;
    reference.setUp(width, height, MazeView::fullScreen, seed);
    HWND window = start(width, height, seed);
    ASSERT_NE(window, nullptr);
    int presents = headlessPresentCount(window), frames = 0, restarts = 0, idleTicks = 0;
    for (int tick = 0; tick < 200000 && restarts < 3; ++tick) {
        headlessRunFor(5);
        if (headlessPresentCount(window) == presents) {
            ++idleTicks;  // a seeding under way: nothing new
            continue;
        }
        presents = headlessPresentCount(window);
        const uint64_t restartsBefore = reference.restarts();
        reference.mazeTick(nullptr);
        restarts += int(reference.restarts() - restartsBefore);
        ++frames;
        ASSERT_TRUE(shows(window, reference.frameImage)) << "frame " << frames;
    }
    EXPECT_EQ(restarts, 3);
    EXPECT_TRUE(alive(window));
    // A seeding or a solve of n looks keeps n ticks from showing anything
    // new: seedings for the first maze and each restart, a solve for each
    // of the three completed mazes.
    if (GetParam().looks >= 0) {
        EXPECT_EQ(idleTicks, (4 + 3) * GetParam().looks);
    }
    reference.releaseImages();
}

INSTANTIATE_TEST_SUITE_P(Seedings, SeedingFramesTest,
                         ::testing::Values(LooksCase{"instant", 0}, LooksCase{"three ticks", 3},
                                           LooksCase{"real time", -1}),
                         [](const ::testing::TestParamInfo<LooksCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) c = c == ' ' ? '_' : c;
                             return name;
                         });

// A seeding that would run for minutes (a 5K screen, a seed of narrow
// corridors, no budget to speak of): the window is there at once, ticks
// show nothing new, and a key closes the saver through the password check.
TEST_F(SeedingTest, InputDuringALongSeedingClosesThroughThePasswordCheck) {
    setPasswordValue({1, 0, 0, 0});
    useComponents(componentsWithExports);
    passwordDialog.answer = 1;
    headlessSetThreadLooks(-1);
    session.saverEngine.seedDrawBudget = uint64_t(1) << 50;
    HWND window = start(5120, 2880, 1767000746);
    ASSERT_NE(window, nullptr);
    headlessRunFor(100);
    EXPECT_EQ(session.saverEngine.phase(), MazePhase::awaitingMaze);
    EXPECT_EQ(headlessPresentCount(window), 0);
    headlessInput(WM_KEYDOWN, 'A', 0);
    headlessPump();
    EXPECT_EQ(passwordDialog.calls, 1);
    EXPECT_FALSE(alive(window));
}

}  // namespace
