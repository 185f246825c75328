// Entry: the command-line switch, the single-instance rule and the four
// modes, run through WinMain on the headless backend.
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "host/program_options.h"
#include "host_fixture.h"
#include "tests/host/host_cases.h"

// Records the last call to testChangePassword. reserved1 starts at 1 and reserved2 at this, so the
// expected 0 and null can only come from the call itself.
struct ChangeCall {
    int calls = 0;
    std::string provider;
    HWND window = nullptr;
    unsigned reserved1 = 1;
    void* reserved2 = this;
};
ChangeCall changeCall;


// C linkage keeps the symbol name unmangled. Its 12345 result does not become WinMain's result,
// which the test expects to be 0.
extern "C" DWORD testChangePassword(LPCSTR provider, HWND window, DWORD reserved1,
                                    LPVOID reserved2) {
    ++changeCall.calls;
    // Copied into a string so the text can still be compared after the call returns.
    changeCall.provider = provider;
    changeCall.window = window;
    changeCall.reserved1 = reserved1;
    changeCall.reserved2 = reserved2;
    return 12345;
}

namespace {

// Cases marked useForeground expect this handle as their parent.
const HWND foreground = reinterpret_cast<HWND>(0x4242);
using hostCases::ParseCase;
using hostCases::parseCases;
using hostCases::useForeground;

class ParseCommandLineTest : public HostTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(ParseCommandLineTest, GivesModeAndWindow) {
    const ParseCase& test = GetParam();
    headlessSetForegroundWindow(foreground);
    // Parent and mode start at values no case expects, so any output the parser fails to write
    // shows up.
    HWND parent = reinterpret_cast<HWND>(0x99);
    int16_t mode = 7;
    ASSERT_EQ(parseCommandLine(test.text, &parent, &mode), test.result) << test.text;
    EXPECT_EQ(mode, test.mode) << test.text;
    HWND expected = test.parent == useForeground ? foreground
                                                 : reinterpret_cast<HWND>(test.parent);
    EXPECT_EQ(parent, expected) << test.text;
}

INSTANTIATE_TEST_SUITE_P(Switches, ParseCommandLineTest, ::testing::ValuesIn(parseCases));

using EntryTest = HostTest;

TEST_F(EntryTest, AnotherFullScreenSaverEndsEveryStartAtOnce) {
    // With this foreign window present, another full-screen saver counts as running, so every
    // start, including the empty line, returns 0 before anything is logged.
    headlessAddForeignWindow(reinterpret_cast<HWND>(0x777), RECT{0, 0, 640, 480}, "ZORV.qhx");
    for (const char* line : {"/s", "/p 5", "/c", "/a", ""}) {
        char text[16];
        // WinMain takes a writable char*, so each line is copied into a 16-byte buffer, which fits
        // every line here.
        snprintf(text, sizeof text, "%s", line);
        EXPECT_EQ(WinMain(moduleInstance, nullptr, text, 1), 0) << line;
    }
    EXPECT_TRUE(headlessLog().empty());
    EXPECT_TRUE(headlessMessageBoxes().empty());
    EXPECT_EQ(saverWindow, nullptr);
}

TEST_F(EntryTest, PreviewWindowDoesNotBlockNewStartsButFullScreenDoes) {
    // A preview is not found by its class name, so it does not block the full-screen start that
    // follows on a restarted backend.
    startPreview(reinterpret_cast<HWND>(0x1234), RECT{0, 0, 100, 80});
    EXPECT_EQ(FindWindowA(saverClassName, nullptr), nullptr);
    headlessStart();
    HWND window = startFullScreen();
    EXPECT_EQ(FindWindowA(saverClassName, nullptr), window);
}

TEST_F(EntryTest, ConfigureAndUnknownSwitchesExitWithoutShowingAnything) {
    for (const char* line : {"/c", "", "/x", "hello", "/c:1234"}) {
        char text[16];
        snprintf(text, sizeof text, "%s", line);
        EXPECT_EQ(WinMain(moduleInstance, nullptr, text, 1), 0) << line;
    }
    EXPECT_TRUE(headlessMessageBoxes().empty());
    EXPECT_EQ(saverWindow, nullptr);
    // No timer was set, so no mode began to run.
    EXPECT_EQ(logIndex("SetTimer"), -1);
}

// With no components configured, the library cannot be loaded and one OK box is shown.
TEST_F(EntryTest, ChangePasswordWithoutProviderShowsMprMessage) {
    char text[] = "/a";
    EXPECT_EQ(WinMain(moduleInstance, nullptr, text, 1), 0);
    ASSERT_EQ(headlessMessageBoxes().size(), 1u);
    const HeadlessMessageBox& box = headlessMessageBoxes()[0];
    EXPECT_EQ(box.text, "MPR.DLL\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1");
    EXPECT_EQ(box.caption, "ZORV");
    EXPECT_EQ(box.style, UINT(MB_OK));
}

TEST_F(EntryTest, ChangePasswordCallsProviderWithParentWindow) {
    struct Case {
        const char* line;
        HWND window;
    };
    headlessSetForegroundWindow(foreground);
    useComponents(componentsWithExports);
    // "/a 77" passes its number as the parent window; "-A" has none and falls back to the
    // foreground window.
    for (Case test : {Case{"/a 77", reinterpret_cast<HWND>(77)}, Case{"-A", foreground}}) {
        // Reset for each case so a call count of 1 belongs to this run.
        changeCall = ChangeCall();
        char text[16];
        snprintf(text, sizeof text, "%s", test.line);
        EXPECT_EQ(WinMain(moduleInstance, nullptr, text, 1), 0);
        EXPECT_EQ(changeCall.calls, 1);
        EXPECT_EQ(changeCall.provider, "SCRSAVE");
        EXPECT_EQ(changeCall.window, test.window);
        EXPECT_EQ(changeCall.reserved1, 0u);
        EXPECT_EQ(changeCall.reserved2, nullptr);
    }
    EXPECT_TRUE(headlessMessageBoxes().empty());
    // One FreeLibrary for each of the two runs.
    EXPECT_EQ(countLog("FreeLibrary"), 2);
}

TEST_F(EntryTest, ChangePasswordWithoutExportFreesLibrarySilently) {
    useComponents(componentsWithoutExports);
    changeCall = ChangeCall();
    char text[] = "/a";
    EXPECT_EQ(WinMain(moduleInstance, nullptr, text, 1), 0);
    EXPECT_EQ(changeCall.calls, 0);
    EXPECT_TRUE(headlessMessageBoxes().empty());
    // The library is loaded once and freed once even though the export is missing, and nothing is
    // shown.
    EXPECT_EQ(countLog("LoadLibraryA MPR.DLL"), 1);
    EXPECT_EQ(countLog("FreeLibrary"), 1);
}

TEST_F(EntryTest, PreviewInsideSomethingThatIsNoWindowShowsCreationMessage) {
    // 999 is not a window, so creating the preview fails and one box appears with
    // MB_SETFOREGROUND.
    char text[] = "/p 999";
    EXPECT_EQ(WinMain(moduleInstance, nullptr, text, 1), 0);
    ASSERT_EQ(headlessMessageBoxes().size(), 1u);
    const HeadlessMessageBox& box = headlessMessageBoxes()[0];
    EXPECT_EQ(box.text,
              "\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x82\xaa\x8d\xec\x90\xac\x82\xc5\x82\xab"
              "\x82\xdc\x82\xb9\x82\xf1");
    EXPECT_EQ(box.caption, "\x8f\x89\x8a\xfa\x89\xbb\x83\x47\x83\x89\x81\x5b");
    EXPECT_EQ(box.style, UINT(MB_OK | MB_SETFOREGROUND));
}

// Feeds the message loop of a full-screen run: after 100 ms of ticks, a key.
struct LoopScript {
    // Makes sure only one key is ever sent.
    bool keySent = false;
    int framesBeforeKey = 0;
};

// Called by the headless loop whenever it is idle. Once 100 ms of simulated time have passed, it
// records the frames presented so far and sends one key.
void pressKeyLater(void* context) {
    LoopScript* script = static_cast<LoopScript*>(context);
    if (!script->keySent && headlessTime() >= 100) {
        script->keySent = true;
        script->framesBeforeKey = headlessPresentCount(saverWindow);
        headlessInput(WM_KEYDOWN, 'A', 0);
    }
}

TEST_F(EntryTest, FullScreenRunTicksUntilKeyAndExitsWithZero) {
    headlessSetScreenSize(320, 200);
    LoopScript script;
    headlessSetIdleHook(pressKeyLater, &script);
    char text[] = "/s";
    EXPECT_EQ(WinMain(moduleInstance, nullptr, text, 1), 0);
    headlessSetIdleHook(nullptr, nullptr);
    // 100 ms at one tick every 5 ms is 20 ticks; 19 allows for the first tick's timing.
    EXPECT_TRUE(script.keySent);
    EXPECT_GE(script.framesBeforeKey, 19);  // a tick every 5 ms
    EXPECT_FALSE(IsWindow(saverWindow));
    EXPECT_TRUE(headlessCursorVisible());
    EXPECT_TRUE(headlessMessageBoxes().empty());
    // A null pixel pointer shows the frame image was released by the time WinMain returned.
    EXPECT_EQ(saverEngine.frameImage.pixels(), nullptr);
}

// The Linux program's command line: arguments beginning with "--" are its
// own options, never searched for a Windows switch ("-s" in "--seed", "-p"
// in "--preview"); everything else keeps the switch search.
struct RouteCase {
    std::vector<const char*> argv;  // after the program's name
    const char* environment;        // XSCREENSAVER_WINDOW
    ProgramRoute route;
    int exitCode;
    const char* said;  // part of what goes to standard output, or to standard error
};

// Errors exit with 2; --help and --version exit with 0. A lone "--" is refused. A single dash
// ("-seed", "x-saver") keeps the switch search, except "-root", which selects the display mode.
const RouteCase routeCases[] = {
    {{"--seed", "7"}, nullptr, routeDone, 2, "--seed needs --root or --window-id"},
    {{"--seed=7"}, "", routeDone, 2, "--seed=7 needs --root or --window-id"},
    {{"--size", "640x480"}, nullptr, routeDone, 2, "unknown argument '--size'"},
    {{"--preview"}, nullptr, routeDone, 2, "unknown argument '--preview'"},
    {{"--saver"}, "0x400001", routeDone, 2, "unknown argument '--saver'"},
    {{"--"}, nullptr, routeDone, 2, "unknown argument '--'"},
    {{"/s", "--seed", "7"}, nullptr, routeDone, 2, "unknown argument '/s'"},
    {{"--root", "--seed"}, nullptr, routeDone, 2, "--seed"},
    {{"--help"}, nullptr, routeDone, 0, "usage: mazesaver"},
    {{"--seed", "7", "--help"}, nullptr, routeDone, 0, "usage: mazesaver"},
    {{"--version"}, nullptr, routeDone, 0, "mazesaver "},
    // The display mode.
    {{"--seed", "7"}, "0x400001", routeDisplayMode, 0, ""},
    {{"--root", "--seed", "7"}, nullptr, routeDisplayMode, 0, ""},
    {{"--window-id=5", "--seed", "00000000001"}, nullptr, routeDisplayMode, 0, ""},
    {{"-root"}, nullptr, routeDisplayMode, 0, ""},
    {{}, "0x400001", routeDisplayMode, 0, ""},
    // The Windows switches, searched anywhere.
    {{}, nullptr, routeWindowsSwitches, 0, ""},
    {{"/s"}, "0x400001", routeWindowsSwitches, 0, ""},
    {{"-s"}, nullptr, routeWindowsSwitches, 0, ""},
    {{"x-saver"}, nullptr, routeWindowsSwitches, 0, ""},
    {{"/p", "1234"}, nullptr, routeWindowsSwitches, 0, ""},
    {{"-seed", "7"}, nullptr, routeWindowsSwitches, 0, ""},
};

// Gives each case a readable description in test failures.
void PrintTo(const RouteCase& test, std::ostream* out) {
    for (const char* a : test.argv) *out << a << " ";
    *out << "XSCREENSAVER_WINDOW=" << (test.environment ? test.environment : "(unset)");
}

// Reads the whole file from its start, whatever has been read before.
std::string fileText(FILE* file) {
    rewind(file);
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, file)) text += buffer;
    return text;
}

class RouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTest, OwnOptionsAreNeverSwitches) {
    const RouteCase& test = GetParam();
    std::vector<const char*> argv = {"mazesaver"};
    argv.insert(argv.end(), test.argv.begin(), test.argv.end());
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    // Starts at −1, so every route, the display mode included, must set the exit code itself.
    int exitCode = -1;
    EXPECT_EQ(routeProgramArguments(int(argv.size()), argv.data(), test.environment, out, err,
                                    &exitCode),
              test.route);
    EXPECT_EQ(exitCode, test.exitCode);
    const std::string said = fileText(out), complained = fileText(err);
    // Other routes write nothing; a successful routeDone writes only to standard output; a failure
    // writes only to standard error.
    if (test.route != routeDone) {
        EXPECT_EQ(said, "");
        EXPECT_EQ(complained, "");
    } else if (test.exitCode == 0) {
        EXPECT_EQ(said.find(test.said), 0u) << said;
        EXPECT_EQ(complained, "");
    } else {
        EXPECT_EQ(said, "");
        // One line, the program's name first.
        EXPECT_EQ(complained.find("mazesaver: "), 0u) << complained;
        EXPECT_NE(complained.find(test.said), std::string::npos) << complained;
        // The first newline is the last character, so the complaint is exactly one line.
        EXPECT_EQ(complained.find('\n'), complained.size() - 1) << complained;
    }
    fclose(out);
    fclose(err);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, RouteTest, ::testing::ValuesIn(routeCases));

TEST(ProgramOptions, HelpNamesEveryOptionAndVersionIsOneLine) {
    // The usage text must mention every option, every Windows switch and the environment variable.
    for (const char* option : {"--root", "-root", "--window-id", "--seed", "--help", "--version",
                               "/s", "/p", "/c", "/a", "XSCREENSAVER_WINDOW"})
        EXPECT_NE(std::string(programUsage()).find(option), std::string::npos) << option;
    const char* argv[] = {"mazesaver", "--version"};
    FILE* out = tmpfile();
    int exitCode = -1;
    routeProgramArguments(2, argv, nullptr, out, stderr, &exitCode);
    const std::string version = fileText(out);
    unsigned major = 0, minor = 0, patch = 0;
    char end = 0;
    // The version must be three numbers followed directly by the newline.
    EXPECT_EQ(sscanf(version.c_str(), "mazesaver %u.%u.%u%c", &major, &minor, &patch, &end), 4)
        << version;
    EXPECT_EQ(end, '\n');
    fclose(out);
}

// Usage that cannot be written is an error, not a silent success.
TEST(ProgramOptions, HelpThatCannotBeWrittenFails) {
    // Every write to /dev/full fails, so --help must end with exit code 2 and a "cannot write"
    // complaint on err.
    FILE* full = fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    FILE* err = tmpfile();
    const char* argv[] = {"mazesaver", "--help"};
    int exitCode = -1;
    EXPECT_EQ(routeProgramArguments(2, argv, nullptr, full, err, &exitCode), routeDone);
    EXPECT_EQ(exitCode, 2);
    EXPECT_NE(fileText(err).find("cannot write"), std::string::npos);
    fclose(full);
    fclose(err);
}

}  // namespace
