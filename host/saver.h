// The saver host's shared pieces: the modes and the command line, the
// window classes, the presenter, message boxes and test faults. What a
// running saver holds is one SaverSession (host/session.h).
#pragma once
#include <cstdint>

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
// its contents gets only the changed rectangle.
void presentToWindow(MazeDevice device, const MazeFrame& frame, const FrameArea& changed);
// The most pixels one tick presents of a large change (the engine's
// presentPixelLimit): a whole 1920 x 1080 frame still goes out at once, while
// a new maze on a 4K or 8K screen goes out in bands over a few ticks, so
// that no tick keeps the loop from input for more than a few milliseconds.
// Only for windows that keep their contents: the others take the whole
// frame on every presentation anyway.
const int64_t framePixelsPerPresent = int64_t(1) << 21;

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
// memory cannot be had; "timer": the saver's timer is not set.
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
