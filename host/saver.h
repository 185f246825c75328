// The saver host's shared pieces: the modes and the command line, the
// window classes, the presenter, message boxes and test faults. What a
// running saver holds is one SaverSession (host/session.h).
#pragma once
#include <cstdint>
#include <functional>

#include "host/winapi.h"
#include "maze/maze.h"

// The modes, with the numbers the command-line table gives them. The display
// mode for screen-saver daemons runs as full screen (without the saver
// window's input rules: its window procedure passes no input on).
enum SaverModeNumber : int16_t {
    modeConfigure = 0,
    modePreview = 1,
    modeFullScreen = 2,
    modeChangePassword = 3,
};

extern const char saverClassName[];  // "ZORV.qhx"
extern const char monitorClassName[];  // the black windows on the other monitors

// The header that describes an engine frame to SetDIBitsToDevice: 24-bit,
// uncompressed, bottom-up, the frame's size.
BITMAPINFOHEADER frameBitmapHeader(const MazeFrame& frame);
// The engine's presenter for a window: the frame goes to the window's device
// context unscaled at the client area's top left corner; a window that keeps
// its contents gets only the changed areas.
void presentToWindow(MazeDevice device, const MazeFrame& frame, const FrameArea& changed);
// Called before each presentation and paint: what was drawn before has gone
// to the screen (the message loop went idle in between), so presentToWindow
// starts gathering its areas afresh.
void startPresentation();
// The most pixels one tick presents of a large change (the engine's
// presentPixelLimit): a whole 1920 x 1080 frame still goes out at once, while
// a new maze on a 4K or 8K screen goes out in bands over a few ticks, so
// that no tick keeps the loop from input for more than a few milliseconds.
// Only for windows that keep their contents: the others take the whole
// frame on every presentation anyway.
const int64_t framePixelsPerPresent = int64_t(1) << 21;

// The saver's clock (host/ticks.cpp). The engine ticks every
// tickMilliseconds (200 ticks a second) whatever the display; what the ticks
// change goes out at most once per display refresh, and the window's timer
// comes once per refresh to run the ticks that fell due since the last.
const uint32_t tickMilliseconds = 5;
// The identifier of every saver window's timer. Not 0: for a window's timer
// 0 SetTimer returns 1 as its success value, and KillTimer(window, 1) would
// then name a timer that does not exist.
const UINT_PTR saverTimerId = 1;
// The refresh rate assumed when the display does not tell its own.
const uint32_t defaultRefreshRate = 60;
// Where the display holds presentations until their time
// (GetPresentationsAhead above 1), one timer message runs the ticks of
// several refreshes and hands over each refresh's presentation for its own
// moment: the process wakes a few times less often for the same pictures.
// What the window is sent after them waits behind them on the display (a
// window closed on a key goes only after the last), so they reach no more
// than this far ahead of now.
const uint32_t presentationsHeldMs = 50;
// The most ticks one timer message runs: ticks due beyond that (the loop was
// held up) are let go rather than made up all at once.
const uint64_t ticksPerTimerLimit = 40;
// The primary display's refresh rate in hertz (GetDeviceCaps VREFRESH), or
// defaultRefreshRate when it is not told.
uint32_t displayRefreshRate();
// The timer asks for the refresh period, and a system whose timers come
// later than that gets a shorter one: Windows serves a timer at its first
// clock interrupt after it is due, and the interrupt comes every 15.6 ms
// unless some program asks for more, so a 17 ms timer comes every 31 ms and
// only every other refresh would show a picture; a sleep of 17 ms likewise
// ends on the interrupt after it (where the message loop keeps the clock,
// its sleeps stand for the timer: see timeToNextRefresh). Wine's timers and
// sleeps, and our timers elsewhere, come on time, and a shorter one there
// would only wake the process more often for nothing. So the clock watches
// the timer: of each
// timerWatchMessages messages, when at least three quarters came more than
// a quarter of a refresh period late, the timer asks for a millisecond less,
// down to shortestTimerInterval. At 60 Hz on such a system it settles at
// 15 ms, every interrupt, within half a second; the once-per-refresh gate
// keeps the presentations at one per refresh whatever the timer does.
const uint32_t timerWatchMessages = 8;
// Windows serves no timer more often than this (USER_TIMER_MINIMUM).
const UINT shortestTimerInterval = 10;
// One window's clock: how many ticks its engine has run against the time
// gone, when it last presented, and how its timer keeps time.
struct TickClock {
    DWORD lastTime;        // saverClockMilliseconds at the last look
    uint64_t elapsed;      // milliseconds since the clock started
    uint64_t ticksRun;     // ticks run since then (or counted as run)
    uint64_t presentedIn;  // the refresh period of the last presentation
    bool toPresent;        // a tick since then has something to show
    uint32_t refreshRate;
    uint32_t ahead;        // refreshes presented per timer message (1: just the current)
    bool displayPaced;     // the timer comes when the display is ready for a picture
    UINT timerInterval;    // what the window's timer asks for now
    uint32_t watched;      // timer messages watched since the last look at them
    uint32_t late;         // of them, those that came late
};
// Starts the window's clock at 0 ticks, with the interval for its timer:
// the refresh period (or as many as it presents at once) in whole
// milliseconds, rounded up, and never less than a tick.
void startTickClock(TickClock& clock, HWND window);
// Sets the window's timer (saverTimerId) at the clock's interval, paced by
// the display where it says when it is ready for the next picture; the
// timer's identifier, 0 when none could be set.
UINT_PTR setTickTimer(HWND window, TickClock& clock);
// For each timer message of the window: the engine runs the ticks due by the
// clock, then presents what they changed to the window, unless it presented
// in this refresh period already; where the display holds presentations,
// the same for each of the next clock.ahead - 1 refreshes, with the ticks
// due by its start, for its moment. afterTick, when given, runs after each
// tick (the session seeds the next maze on a worker thread meanwhile).
// Returns the interval the window's timer should ask for from now on when
// it comes too late (see timerWatchMessages), otherwise 0.
UINT runDueTicks(HWND window, MazeEngine& engine, TickClock& clock,
                 const std::function<void()>& afterTick = nullptr);
// Where the message loop keeps the clock: the milliseconds from now to the
// start of the next refresh period, where the next presentation is due; no
// more than the clock's timerInterval, which shrinks where sleeps come late
// as a timer's messages do; at least 1.
DWORD timeToNextRefresh(const TickClock& clock);
// WM_PAINT of the saver's windows: the update area painted from the engine's
// current frame (black before the first maze), with nothing erased before.
void paintFromFrame(HWND window, const MazeEngine& engine);

struct SwitchEntry {
    char text[3];
    int16_t mode;
};
extern const SwitchEntry switchTable[16];

// atol's reading of a decimal number (leading white space, one sign, digits)
// with a value beyond the 32-bit range held at the nearest end of it.
int32_t readWindowNumber(const char* text);

// 0 when a mode was set, 1 when the text holds none of the switches.
int parseCommandLine(const char* text, HWND* parent, int16_t* mode);
// The window procedures of the saver window and of the black windows on the
// other monitors, over the running session (host/session.h).
LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK monitorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// 1 when a test asked for the named fault in the environment variable
// MAZESAVER_FAULTS (names separated by commas or blanks), otherwise 0.
// "image": the saver window's two images are not created, as when their
// memory cannot be had; "timer": the saver's timer is not set (nor do its
// ticks come from the message loop where that keeps the clock).
int saverFault(const char* name);

// The texts of the saver's message boxes, code page 932 bytes: the password
// check's failure, the window that could not be made, MPR.DLL missing.
extern const char cannotVerifyText[];
extern const char settingErrorCaption[];
extern const char windowFailText[];
extern const char initErrorCaption[];
extern const char mprMissingText[];

// Every message box the saver shows goes through here: text and caption are
// code page 932 bytes; no owner window.
int saverMessageBox(const char* cp932Text, const char* cp932Caption, unsigned style);
