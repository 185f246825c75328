// The screen-saver switch on the real Windows interfaces: mode and window
// handle from the command line, with GetForegroundWindow standing in when
// the number is missing or zero.
#include <climits>

#include "host_support.h"

namespace {

const intptr_t useForeground = -999;

struct ParseCase {
    const char* text;
    int result;
    int16_t mode;     // expected mode; for result 1 the mode must stay as it was
    intptr_t parent;  // expected handle value, or useForeground
};

const ParseCase parseCases[] = {
    {"/p 1234", 0, 1, 1234},
    {"/p1234", 0, 1, 1234},
    {"/c:1234", 0, 0, useForeground},
    {"/s", 0, 2, useForeground},
    {"/S /p 55", 0, 1, 55},
    {"/a /c", 0, 0, useForeground},
    {"x-saver", 0, 2, useForeground},
    {"", 0, 0, 0},
    {"/x", 1, 7, 0},
    {"hello", 1, 7, 0},
    {"/p 55 /p 66", 0, 1, 55},
    {"/a 77", 0, 3, 77},
    {"/a", 0, 3, useForeground},
    {"-P \t +42", 0, 1, 42},
    {"-C 9", 0, 0, 9},
    {"/A 3", 0, 3, 3},
    {"/p -5", 0, 1, -5},
    {"/p 0", 0, 1, useForeground},
    {"/p 99999999999999999999999", 0, 1, INT32_MAX},
    {"/p -99999999999999999999999", 0, 1, INT32_MIN},
    {"/p 2147483648", 0, 1, INT32_MAX},
    {"/p -2147483648", 0, 1, INT32_MIN},
};

void PrintTo(const ParseCase& test, std::ostream* out) { *out << '"' << test.text << '"'; }

class ParseCommandLineTest : public SaverTest, public ::testing::WithParamInterface<ParseCase> {
protected:
    void SetUp() override {
        SaverTest::SetUp();
        // A window of ours in the foreground, so that "the foreground
        // window" is a known handle. It stays hidden: under Wine without a
        // window manager, destroying a shown top-level window takes 2 s.
        foregroundWindow = CreateWindowExA(0, "STATIC", "foreground", WS_POPUP, 0, 0,
                                           40, 30, NULL, NULL, moduleInstance, NULL);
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

INSTANTIATE_TEST_SUITE_P(Examples, ParseCommandLineTest, ::testing::ValuesIn(parseCases));

}  // namespace
