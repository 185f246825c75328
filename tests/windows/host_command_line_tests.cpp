// The screen-saver switch on the real Windows interfaces: mode and window
// handle from the command line, with GetForegroundWindow standing in when
// the number is missing or zero.
#include <climits>

#include "host_support.h"
#include "tests/host/host_cases.h"

namespace {

using hostCases::ParseCase;
using hostCases::parseCases;
using hostCases::useForeground;

class ParseCommandLineTest : public SaverTest, public ::testing::WithParamInterface<ParseCase> {
protected:
    void SetUp() override {
        SaverTest::SetUp();
        // A window of ours in the foreground, so that "the foreground
        // window" is a known handle. It stays hidden: under Wine without a
        // window manager, destroying a shown top-level window takes 2 s.
        foregroundWindow = CreateWindowExA(0, "STATIC", "foreground", WS_POPUP, 0, 0,
                                           40, 30, NULL, NULL, session.moduleInstance, NULL);
        ASSERT_NE(nullptr, foregroundWindow);
        SetForegroundWindow(foregroundWindow);
    }
    void TearDown() override {
        DestroyWindow(foregroundWindow);
        SaverTest::TearDown();
    }
    HWND foregroundWindow = nullptr;
};

TEST_P(ParseCommandLineTest, GivesModeAndWindow) {
    const ParseCase& test = GetParam();
    HWND parent = reinterpret_cast<HWND>(0x99);
    int16_t mode = 7;
    ASSERT_EQ(test.result, parseCommandLine(test.text, &parent, &mode));
    HWND foreground = GetForegroundWindow();
    ASSERT_EQ(foregroundWindow, foreground);
    EXPECT_EQ(test.mode, mode);
    HWND expected = test.parent == useForeground ? foreground
                                                 : reinterpret_cast<HWND>(test.parent);
    EXPECT_EQ(expected, parent);
}

INSTANTIATE_TEST_SUITE_P(Switches, ParseCommandLineTest, ::testing::ValuesIn(parseCases));

}  // namespace
