// The display mode for screen-saver daemons on Linux (XScreenSaver,
// xsecurelock): the maze drawn into a window the daemon owns, or into the
// root window. The daemon owns input, the pointer and locking, so this mode
// makes no window of its own, grabs nothing, hides nothing and closes on no
// input; it ends on SIGTERM, when the window is destroyed or when the X
// connection is lost, always with exit code 0.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/session.h"

struct DisplayModeOptions {
    bool root = false;        // --root / -root: XSCREENSAVER_WINDOW, else the root window
    bool windowGiven = false; // --window-id N
    uint32_t windowId = 0;
    bool seeded = false;      // --seed N: generator state as if the clock read N
    uint32_t seed = 0;
};

// Exit codes of the display mode besides 0.
const int displayNoWindow = 1;  // no display, or no window that can be drawn into
const int displayBadInput = 2;  // bad arguments or a bad XSCREENSAVER_WINDOW

// True when the arguments after the program's name ask for the display
// mode: one of them is --root, -root or --window-id (or --window-id=N), or
// there are none and the daemon named a window in XSCREENSAVER_WINDOW
// (xsecurelock starts its saver modules without arguments).
bool wantsDisplayMode(int argc, const char* const* argv, const char* xscreensaverWindow);

// Reads a window id: decimal, or hexadecimal after 0x or 0X; 1 to
// 0xFFFFFFFF, nothing else around it. False for anything else.
bool parseWindowId(const char* text, uint32_t* id);

// displayBadInput with a one-line reason in *message, or 0.
int parseDisplayMode(int argc, const char* const* argv, DisplayModeOptions* options,
                     std::string* message);

// Finds the window for the session (XSCREENSAVER_WINDOW is given as xscreensaverWindow) and
// attaches the maze to it: its first maze is laid out and a 5 ms timer set.
// 0 when the message loop may run; otherwise an exit code, with the reason
// written to err.
int startDisplayMode(SaverSession& session, const DisplayModeOptions& options,
                     const char* xscreensaverWindow, FILE* err);

// The whole mode: parse, start, message loop. Returns the exit code.
int displayModeMain(int argc, const char* const* argv);
