// The platform layer on its own: command-line text, message queue and
// window lifetime, timers on the virtual clock, bitmap presentation, the
// registry folder store and CP932 conversion.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ftw.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/commandline.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "platform/windows.h"
#include "tests/common/saved_state.h"

namespace {

// Pairs a full command line with the text commandLineTail must return once the program name and
// the blanks after it are gone.
struct TailCase {
    const char* line;
    const char* tail;
};

// Covers a bare name, a quoted name with blanks, a switch right after the closing quote, mixed
// spaces and tabs, no arguments, a quote that never closes (empty tail), a lone tab and an empty
// line; the switch keeps its case, as "/S" shows.
const TailCase tailCases[] = {
    {"mazesaver /s", "/s"},
    {"\"C:\\Program Files\\saver.scr\" /p 1234", "/p 1234"},
    {"\"/opt/my saver/mazesaver\"/c", "/c"},
    {"saver.scr    \t /c:5", "/c:5"},
    {"saver.scr", ""},
    {"\"unterminated name /s", ""},
    {"saver\t/S", "/S"},
    {"", ""},
};

// The line in quotes, a tab shown as \t, so that every case has a visible name.
void PrintTo(const TailCase& test, std::ostream* out) {
    *out << '"';
    // Only tabs are escaped; every other character, quotes included, is printed as it is.
    for (const char* c = test.line; *c; ++c) {
        if (*c == '\t')
            *out << "\\t";
        else
            *out << *c;
    }
    *out << '"';
}

// Each TailCase becomes one test, shown by PrintTo above.
class CommandLineTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandLineTail, DropsProgramNameAndBlanks) {
    // EXPECT_STREQ compares text only, so the test holds whether the tail points into the given
    // line or elsewhere.
    EXPECT_STREQ(commandLineTail(GetParam().line), GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTail, ::testing::ValuesIn(tailCases));

// joinCommandLine quotes only the arguments holding a blank, the first and the last here, and
// joins all with single spaces; commandLineTail on that line gives back the rest with its quotes
// kept.
TEST(CommandLine, ArgumentsWithBlanksSurviveJoinAndTail) {
    const char* argv[] = {"/path with space/mazesaver", "/p", "1234", "two words"};
    std::string line = joinCommandLine(4, argv);
    EXPECT_EQ(line, "\"/path with space/mazesaver\" /p 1234 \"two words\"");
    EXPECT_STREQ(commandLineTail(line.c_str()), "/p 1234 \"two words\"");
}

// A window procedure that records what reaches it.
std::vector<std::string> seen;
// Records four messages; every message, recorded or not, then goes on to DefWindowProcA, so
// default painting and erasing still happen.
LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: seen.push_back("create"); break;
    case WM_DESTROY: seen.push_back("destroy"); break;
    // The timer identifier comes in wParam, so tests count "timer N" entries to learn how often
    // timer N fired.
    case WM_TIMER: seen.push_back("timer " + std::to_string(wParam)); break;
    case WM_USER: seen.push_back("user " + std::to_string(wParam)); break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration is asserted to succeed in every test, which relies on headlessStart having
        // cleared the classes a previous test registered.
        headlessStart();
        seen.clear();
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = recordingProc;
        windowClass.lpszClassName = "Test.Class";
        // The black stock brush is what DefWindowProcA's paint erases with, which is why the
        // expose test expects all-zero pixels.
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }
    // Frees the windows: nothing outside the platform layer points to them,
    // so the leak check at exit would report them.
    void TearDown() override { headlessStart(); }
    // WS_VISIBLE gives the new window a first paint, which the expose test receives before
    // anything else.
    HWND makeWindow(int width = 8, int height = 4) {
        return CreateWindowExA(0, "Test.Class", "t", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                               nullptr, nullptr, nullptr, nullptr);
    }
};

// CreateWindowExA and DestroyWindow deliver their messages straight to the procedure, so no
// message loop has to run before the record is checked.
TEST_F(PlatformTest, CreateAndDestroyDeliverTheirMessagesBeforeReturning) {
    HWND window = makeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"create"});
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(seen, (std::vector<std::string>{"create", "destroy"}));
    EXPECT_FALSE(IsWindow(window));
    // A second DestroyWindow on the same handle fails and sends no second WM_DESTROY.
    EXPECT_FALSE(DestroyWindow(window));
}

// "test.class" differs from SetUp's class only in case, and registering it fails as a duplicate:
// class names compare without regard to case.
TEST_F(PlatformTest, RegisteringTwiceOrUnknownClassFails) {
    WNDCLASSA again = {};
    again.lpfnWndProc = recordingProc;
    again.lpszClassName = "test.class";
    EXPECT_EQ(RegisterClassA(&again), 0);
    EXPECT_EQ(CreateWindowExA(0, "Nope", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    // A child needs a parent that exists.
    EXPECT_EQ(CreateWindowExA(0, "Test.Class", "", WS_CHILD, 0, 0, 1, 1,
                              reinterpret_cast<HWND>(0x999), nullptr, nullptr, nullptr),
              nullptr);
}

// GetMessageA returns false on WM_QUIT, ending the loop without dispatching it and leaving the
// quit code 7 in wParam; the two WM_USER messages arrive in the order posted.
TEST_F(PlatformTest, PostedMessagesArriveInOrderAndQuitEndsLoop) {
    HWND window = makeWindow();
    PostMessageA(window, WM_USER, 1, 0);
    PostMessageA(window, WM_USER, 2, 0);
    PostQuitMessage(7);
    MSG message;
    int dispatched = 0;
    while (GetMessageA(&message, nullptr, 0, 0)) {
        DispatchMessageA(&message);
        ++dispatched;
    }
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(dispatched, 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"create", "user 1", "user 2"}));
}

// The message posted before DestroyWindow is never delivered: pumping afterwards adds nothing to
// the record, and posting to the dead handle fails.
TEST_F(PlatformTest, MessagesForDestroyedWindowFindNoWindow) {
    HWND window = makeWindow();
    PostMessageA(window, WM_USER, 1, 0);
    DestroyWindow(window);
    headlessPump();
    EXPECT_EQ(seen, (std::vector<std::string>{"create", "destroy"}));
    EXPECT_FALSE(PostMessageA(window, WM_USER, 2, 0));
}

// The virtual clock starts at 0, so a 5 ms timer run for 50 ms fires at 5, 10, ... 50: exactly 10
// times, with headlessTime reading 50.
TEST_F(PlatformTest, TimerFiresAtItsIntervalUntilKilled) {
    HWND window = makeWindow();
    // Identifier 0 lets the platform choose; the nonzero value returned is what WM_TIMER carries
    // and what KillTimer takes.
    UINT_PTR id = SetTimer(window, 0, 5, nullptr);
    ASSERT_NE(id, 0u);
    headlessRunFor(50);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "timer " + std::to_string(id)), 10);
    EXPECT_EQ(headlessTime(), 50u);
    EXPECT_TRUE(KillTimer(window, id));
    seen.clear();
    headlessRunFor(50);
    EXPECT_TRUE(seen.empty());
    // Killing the same timer a second time fails.
    EXPECT_FALSE(KillTimer(window, id));
}

// As on Windows, a window's timer 0 set again is the same timer with the new
// interval, not a second one; another identifier is another timer.
TEST_F(PlatformTest, WindowTimerZeroSetAgainIsReplaced) {
    HWND window = makeWindow();
    const UINT_PTR id = SetTimer(window, 0, 17, nullptr);
    ASSERT_NE(id, 0u);
    // Passing 0 again returns the first identifier; the platform still lists one timer, now at 15
    // ms, which fires 3 times in 45 ms.
    EXPECT_EQ(SetTimer(window, 0, 15, nullptr), id);
    std::vector<HeadlessTimer> timers = headlessTimers();
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].interval, 15u);
    headlessRunFor(45);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "timer " + std::to_string(id)), 3);
    // A nonzero identifier comes back as given and adds a second timer beside the first.
    const UINT_PTR other = SetTimer(window, 7, 20, nullptr);
    EXPECT_EQ(other, 7u);
    EXPECT_EQ(headlessTimers().size(), 2u);
}

// Timers of a system whose clock interrupt comes every 16 ms: a 17 ms timer
// comes every 32 ms, a 16 ms one every 16 ms.
TEST_F(PlatformTest, TimersExpireAtTheGranularity) {
    HWND window = makeWindow();
    // 320 ms holds 10 periods of 32 ms and 20 of 16 ms, the two counts checked below.
    headlessSetTimerGranularity(16);
    const UINT_PTR slow = SetTimer(window, 1, 17, nullptr);
    headlessRunFor(320);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "timer " + std::to_string(slow)), 10);
    KillTimer(window, slow);
    seen.clear();
    const UINT_PTR fast = SetTimer(window, 2, 16, nullptr);
    headlessRunFor(320);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "timer " + std::to_string(fast)), 20);
}

// Destroying the window removes its timers from the platform's list, not merely stops their
// messages.
TEST_F(PlatformTest, DestroyingWindowStopsItsTimers) {
    HWND window = makeWindow();
    SetTimer(window, 3, 5, nullptr);
    DestroyWindow(window);
    EXPECT_TRUE(headlessTimers().empty());
}

TEST_F(PlatformTest, GetMessageWaitsOnVirtualClockForTimer) {
    HWND window = makeWindow();
    // Pumping first takes the new window's pending paint, so the next message GetMessageA returns
    // is the timer's.
    headlessPump();
    SetTimer(window, 9, 40, nullptr);
    MSG message;
    // With nothing queued, GetMessageA moves the virtual clock to the timer's first expiry instead
    // of blocking, hence time 40.
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, UINT(WM_TIMER));
    EXPECT_EQ(message.wParam, 9u);
    EXPECT_EQ(headlessTime(), 40u);
}

// A 3 x 2 bottom-up 24-bit bitmap, rows padded to 12 bytes.
struct SmallBitmap {
    BITMAPINFO info = {};
    uint8_t bits[24] = {};
    // Stored rows run bottom-up, so picture row y is stored row 1 - y; 3 pixels of 3 bytes fill 9
    // bytes of each 12, in blue, green, red order: picture (2, 1) sits at offset 6 as 200, 101,
    // 21.
    SmallBitmap() {
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = 3;
        info.bmiHeader.biHeight = 2;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        // Picture pixel (x, y) gets red 10 * x + y, green 100 + y, blue 200.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                uint8_t* pixel = bits + (1 - y) * 12 + x * 3;
                pixel[0] = 200;
                pixel[1] = uint8_t(100 + y);
                pixel[2] = uint8_t(10 * x + y);
            }
    }
};

TEST_F(PlatformTest, BottomUpBitmapShowsOnePixelPerPixelTopDown) {
    HWND window = makeWindow(3, 2);
    SmallBitmap bitmap;
    HDC dc = GetDC(window);
    // SetStretchBltMode returns the mode it replaces, expected to be BLACKONWHITE on a fresh
    // device context.
    EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
    // The result is the number of scan lines drawn: 2, the whole bitmap.
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 3, 2, 0, 0, 0, 2, bitmap.bits, &bitmap.info,
                                DIB_RGB_COLORS),
              2);
    ReleaseDC(window, dc);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            int red, green, blue;
            // headlessShownPixel reads the window top-down, so matching the formula proves the
            // bottom-up rows were flipped.
            ASSERT_EQ(headlessShownPixel(window, x, y, &red, &green, &blue), 1);
            EXPECT_EQ(red, 10 * x + y);
            EXPECT_EQ(green, 100 + y);
            EXPECT_EQ(blue, 200);
        }
}

// Only picture row 0, columns 0 and 1, fits in the 2 by 1 window; pixel (1, 0) has red 10 * 1 + 0
// = 10 and green 100.
TEST_F(PlatformTest, BitmapIsClippedToSmallerWindow) {
    HWND window = makeWindow(2, 1);
    SmallBitmap bitmap;
    HDC dc = GetDC(window);
    SetDIBitsToDevice(dc, 0, 0, 3, 2, 0, 0, 0, 2, bitmap.bits, &bitmap.info, DIB_RGB_COLORS);
    ReleaseDC(window, dc);
    int red, green, blue;
    ASSERT_EQ(headlessShownPixel(window, 1, 0, &red, &green, &blue), 1);
    EXPECT_EQ(red, 10);
    EXPECT_EQ(green, 100);
}

TEST_F(PlatformTest, UnsupportedBitmapsAreRefused) {
    HWND window = makeWindow(3, 2);
    HDC dc = GetDC(window);
    struct Change {
        void (*apply)(BITMAPINFOHEADER&);
    };
    // Each change breaks one field of a bitmap the other tests accept: 32 bits per pixel,
    // compression 1 instead of BI_RGB, zero width, header size 12; each call must return 0.
    const Change changes[] = {
        {[](BITMAPINFOHEADER& h) { h.biBitCount = 32; }},
        {[](BITMAPINFOHEADER& h) { h.biCompression = 1; }},
        {[](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
        {[](BITMAPINFOHEADER& h) { h.biSize = 12; }},
    };
    for (const Change& change : changes) {
        SmallBitmap bitmap;
        change.apply(bitmap.info.bmiHeader);
        EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 3, 2, 0, 0, 0, 2, bitmap.bits, &bitmap.info,
                                    DIB_RGB_COLORS),
                  0);
    }
    ReleaseDC(window, dc);
    // A present count of 0 shows that refused calls put nothing on the window.
    EXPECT_EQ(headlessPresentCount(window), 0);
    // Releasing the same device context twice returns 0 the second time.
    EXPECT_EQ(ReleaseDC(window, dc), 0);  // already released
}

TEST_F(PlatformTest, ExposedWindowIsPaintedBeforeTheNextTimerAndErasedWithClassBrush) {
    HWND window = makeWindow(3, 2);
    MSG message;
    // A new visible window is painted first.
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, UINT(WM_PAINT));
    DispatchMessageA(&message);
    SmallBitmap bitmap;
    HDC dc = GetDC(window);
    SetDIBitsToDevice(dc, 0, 0, 3, 2, 0, 0, 0, 2, bitmap.bits, &bitmap.info, DIB_RGB_COLORS);
    ReleaseDC(window, dc);
    // After the expose, the paint it causes comes before the timer set after it.
    headlessExpose(window);
    SetTimer(window, 1, 5, nullptr);
    // The paint comes before the timer; DefWindowProcA's paint erases with
    // the class's brush and leaves nothing more to paint.
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, UINT(WM_PAINT));
    DispatchMessageA(&message);
    // 3 by 2 pixels of 3 bytes each make 18 bytes, all zero after the class brush erased the
    // bitmap.
    const std::vector<uint8_t>* shown = headlessShown(window);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(*shown, std::vector<uint8_t>(18, 0));
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, UINT(WM_TIMER));
}

// Areas named one after another are painted in one WM_PAINT covering them
// all; the erase is sent only when one of them asked for it; after
// BeginPaint nothing is left to paint.
LRESULT paintRecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Returning 1 reports the background as erased, so only "erase" is recorded and no default
    // erase runs.
    if (message == WM_ERASEBKGND) {
        seen.push_back("erase");
        return 1;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        // rcPaint is the area BeginPaint hands over; a null device context is marked " no dc" so a
        // failed BeginPaint shows in the record.
        const RECT& r = paint.rcPaint;
        seen.push_back("paint " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                       std::to_string(r.right) + "," + std::to_string(r.bottom) +
                       (dc ? "" : " no dc"));
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(PlatformTest, InvalidatedAreasArePaintedTogetherOnce) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = paintRecordingProc;
    windowClass.lpszClassName = "Test.Paint";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    HWND window = CreateWindowExA(0, "Test.Paint", "p", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // The timer marks the end of each step: the loop dispatches until WM_TIMER, and pending paints
    // come before it.
    SetTimer(window, 1, 5, nullptr);
    struct Step {
        std::vector<RECT> areas;
        BOOL erase;
        std::vector<std::string> expected;
    };
    // Step two paints the union of (2,3,10,8) and (20,1,25,4), which is (2,1,25,8); step three
    // clips (30,20,60,50) to the 40 by 30 client area; step four has right edge 0, so nothing is
    // painted, though InvalidateRect still succeeds.
    const Step steps[] = {
        {{RECT{2, 3, 10, 8}}, FALSE, {"paint 2,3,10,8"}},
        {{RECT{2, 3, 10, 8}, RECT{20, 1, 25, 4}}, FALSE, {"paint 2,1,25,8"}},
        {{RECT{30, 20, 60, 50}}, TRUE, {"erase", "paint 30,20,40,30"}},
        {{RECT{-5, -5, 0, 10}}, TRUE, {}},  // outside the client area: nothing
    };
    for (const Step& step : steps) {
        seen.clear();
        for (const RECT& area : step.areas) EXPECT_TRUE(InvalidateRect(window, &area, step.erase));
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) && message.message != WM_TIMER)
            DispatchMessageA(&message);
        EXPECT_EQ(seen, step.expected);
    }
    seen.clear();
    // A null rectangle invalidates the whole client area, and with FALSE no erase comes first.
    EXPECT_TRUE(InvalidateRect(window, nullptr, FALSE));
    MSG message;
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    DispatchMessageA(&message);
    EXPECT_EQ(seen, std::vector<std::string>{"paint 0,0,40,30"});
    // InvalidateRect fails for a handle that names no window.
    EXPECT_FALSE(InvalidateRect(reinterpret_cast<HWND>(0x77), nullptr, FALSE));
}

TEST_F(PlatformTest, RefreshRateIsTheDisplaysOrZero) {
    HDC screen = GetDC(nullptr);
    // VREFRESH reports whatever headlessSetRefreshRate set, 0 included.
    for (int rate : {60, 144, 0}) {
        headlessSetRefreshRate(rate);
        EXPECT_EQ(GetDeviceCaps(screen, VREFRESH), rate);
    }
    ReleaseDC(nullptr, screen);
}

TEST_F(PlatformTest, CursorCounterHidesBelowZero) {
    // The counter starts at 0 and the cursor shows while it is 0 or more: hiding gives -1, showing
    // returns to 0 and then 1.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(headlessCursorVisible());
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(headlessCursorVisible());
    EXPECT_EQ(ShowCursor(TRUE), 1);
    SetCursorPos(12, 34);
    POINT point;
    ASSERT_TRUE(GetCursorPos(&point));
    EXPECT_EQ(point.x, 12);
    EXPECT_EQ(point.y, 34);
    // Five calls were logged: the three ShowCursor calls, SetCursorPos and GetCursorPos.
    ASSERT_EQ(headlessCursorCalls().size(), 5u);
}

// With FTW_DEPTH, nftw visits a folder's contents before the folder, so remove deletes files and
// then the emptied folders; FTW_PHYS stops it following symbolic links.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        headlessStart();
        // mkdtemp writes the unique name into this buffer and creates the folder, so the buffer
        // must be writable.
        char folder[] = "/tmp/mazesaver-registry-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root = folder;
        // The registry store is rooted at this folder, as the paths the tests build from root
        // show.
        registryVariable.set(folder);
    }
    void TearDown() override { nftw(root.c_str(), removeEntry, 8, FTW_DEPTH | FTW_PHYS); }
    // Creates or opens a key under HKEY_CURRENT_USER; a failed call is counted as a test failure,
    // and disposition tells whether the key was new.
    HKEY open(const char* path, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        DWORD ignored;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, disposition ? disposition : &ignored),
                  ERROR_SUCCESS);
        return key;
    }
    std::string root;
    SavedEnvironment registryVariable{"MAZESAVER_REGISTRY"};
};

TEST_F(RegistryTest, KeysAreFoldersAndValuesRawFiles) {
    DWORD disposition = 0;
    HKEY key = open("Control Panel\\desktop", &disposition);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    const BYTE value[3] = {1, 2, 3};
    EXPECT_EQ(RegSetValueExA(key, "ScreenSaveUsePassword", 0, REG_BINARY, value, 3),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    FILE* file =
        fopen((root + "/HKEY_CURRENT_USER/Control Panel/desktop/ScreenSaveUsePassword").c_str(),
              "rb");
    ASSERT_NE(file, nullptr);
    uint8_t bytes[8];
    // Reading 8 bytes yields only 3: the file holds the value's raw bytes and nothing else.
    EXPECT_EQ(fread(bytes, 1, sizeof bytes, file), 3u);
    fclose(file);
    EXPECT_EQ(bytes[2], 3);
    // Names compare without regard to case.
    key = open("CONTROL PANEL\\Desktop", &disposition);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    BYTE buffer[4] = {9, 9, 9, 9};
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "screensaveusepassword", nullptr, nullptr, buffer, &size),
              ERROR_SUCCESS);
    // size reports the 3 bytes stored, not the 4 the buffer had room for.
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(buffer[3], 9);  // bytes past the value are left alone
    RegCloseKey(key);
}

// A missing value gives ERROR_FILE_NOT_FOUND; a 5-byte value read into 4 bytes gives
// ERROR_MORE_DATA and sets size to the 5 needed; a second close is ERROR_INVALID_HANDLE.
TEST_F(RegistryTest, ReadFailsForMissingAndTooLargeValues) {
    HKEY key = open("k");
    BYTE buffer[4];
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "none", nullptr, nullptr, buffer, &size),
              ERROR_FILE_NOT_FOUND);
    const BYTE five[5] = {1, 2, 3, 4, 5};
    RegSetValueExA(key, "five", 0, REG_BINARY, five, 5);
    size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "five", nullptr, nullptr, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, NamesCannotLeaveTheStore) {
    HKEY key = open("..\\a/b");
    const BYTE one = 1;
    EXPECT_EQ(RegSetValueExA(key, "../x", 0, REG_BINARY, &one, 1), ERROR_SUCCESS);
    RegCloseKey(key);
    struct stat info;
    // A dot that starts a name becomes %2E and a slash %2F, so neither climbs out of the store nor
    // makes a folder; the backslash still separates keys.
    EXPECT_EQ(stat((root + "/HKEY_CURRENT_USER/%2E./a%2Fb/%2E.%2Fx").c_str(), &info), 0);
}

TEST(TextConversion, Cp932BecomesUtf8) {
    EXPECT_EQ(cp932ToUtf8("\x90\xdd\x92\xe8\x92\x6c\x8e\xe6\x93\xbe\x83\x47\x83\x89\x81\x5b"),
              "設定値取得エラー");
    // Single-byte characters before a double-byte one pass through unchanged.
    EXPECT_EQ(cp932ToUtf8("MPR.DLL\x82\xaa"), "MPR.DLLが");
    // A cut-off double-byte character becomes a replacement character.
    EXPECT_EQ(cp932ToUtf8("A\x82"), "A\xEF\xBF\xBD");
}

TEST(Libraries, UnknownLibraryGivesNull) {
    // With the library path set to folders that do not exist, an unknown name and an empty name
    // both give null, as does GetProcAddress on a null module.
    SavedEnvironment libraryPath("MAZESAVER_LIBRARY_PATH", "/nonexistent:/also/not");
    EXPECT_EQ(LoadLibraryA("NO-SUCH.DLL"), nullptr);
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
}

// Each backend fills its table member by member: a member it forgot would
// be a null call the first time the core needs it. Only the two records a
// backend may go without (threads in real time, no call log) may be left.
struct BackendCase {
    const char* name;
    const PlatformBackend* backend;
};

void PrintTo(const BackendCase& c, std::ostream* out) { *out << c.name; }

class BackendTable : public ::testing::TestWithParam<BackendCase> {};

TEST_P(BackendTable, FillsEveryFunctionTheCoreCalls) {
    const PlatformBackend& b = *GetParam().backend;
    EXPECT_STREQ(b.name, GetParam().name);
    // Pairs each function member with its null check so a failure names the member; the two
    // members a backend may leave empty are not listed.
    const std::vector<std::pair<const char*, bool>> filled = {
        {"open", b.open != nullptr},
        {"clock", b.clock != nullptr},
        {"createWindow", b.createWindow != nullptr},
        {"attachWindow", b.attachWindow != nullptr},
        {"destroyWindow", b.destroyWindow != nullptr},
        {"readEvents", b.readEvents != nullptr},
        {"wait", b.wait != nullptr},
        {"present", b.present != nullptr},
        {"fill", b.fill != nullptr},
        {"getCursor", b.getCursor != nullptr},
        {"setCursor", b.setCursor != nullptr},
        {"cursorCounter", b.cursorCounter != nullptr},
        {"screenSize", b.screenSize != nullptr},
        {"monitors", b.monitors != nullptr},
        {"messageBox", b.messageBox != nullptr},
        {"findTopLevel", b.findTopLevel != nullptr},
        {"foreground", b.foreground != nullptr},
        {"foreignRect", b.foreignRect != nullptr},
        {"rootWindow", b.rootWindow != nullptr},
    };
    for (const auto& member : filled) EXPECT_TRUE(member.second) << member.first;
}

// The name generator names each test after the backend, and the test also checks that the table's
// own name matches it.
INSTANTIATE_TEST_SUITE_P(Backends, BackendTable,
                         ::testing::Values(BackendCase{"x11", &x11Backend},
                                           BackendCase{"wayland", &waylandBackend},
                                           BackendCase{"none", &noDisplayBackend},
                                           BackendCase{"headless", &headlessBackend}),
                         [](const ::testing::TestParamInfo<BackendCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
