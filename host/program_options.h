// The Linux program's command line: its own options, which begin with "--"
// (the display mode for screen-saver daemons, --help and --version), and
// the Windows screen-saver switches for everything else.
#pragma once
#include <cstdio>

enum ProgramRoute {
    routeWindowsSwitches,  // hand the command line to WinMain
    routeDisplayMode,      // run displayModeMain
    routeDone,             // nothing more to do: exit with *exitCode
};

// Decides what the arguments (argv[0] is the program's name) ask for.
// An argument beginning with "--" makes the whole command line one of this
// program's own: --help writes the usage to out and --version the version,
// each with exit code 0; otherwise the arguments must be a complete display
// mode (--root, -root or --window-id, or a daemon's XSCREENSAVER_WINDOW),
// and anything else gets a message on err and exit code 2. Without such an
// argument, -root, or no arguments while XSCREENSAVER_WINDOW names a window,
// asks for the display mode, and everything else goes to the Windows
// switches, which are searched anywhere in the text.
ProgramRoute routeProgramArguments(int argc, const char* const* argv,
                                   const char* xscreensaverWindow, FILE* out, FILE* err,
                                   int* exitCode);

// The text --help writes.
const char* programUsage();
