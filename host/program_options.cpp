// The Linux program's command line (host/program_options.h).
#include "host/program_options.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "host/display_mode.h"

#ifndef MAZESAVER_VERSION
#error "MAZESAVER_VERSION must be defined by the build"
#endif

namespace {

// Only a double dash counts: "-root" and the Windows switches such as "/s" are not this program's
// own options, so they never trigger the strict parsing below.
bool isOwnOption(const char* argument) { return strncmp(argument, "--", 2) == 0; }

bool isOption(const char* argument, const char* name) { return strcmp(argument, name) == 0; }

// Writes text; a failed write (a closed pipe, a full disk) is a failure
// reported on err.
int writeOut(const char* text, FILE* out, FILE* err) {
    // fputs may only fill the buffer, so a write that fails is often seen only at fflush; ferror
    // catches an error left on the stream either way, and any of them turns the exit code into the
    // bad-input one.
    if (fputs(text, out) < 0 || fflush(out) != 0 || ferror(out)) {
        fprintf(err, "mazesaver: cannot write to standard output: %s\n", strerror(errno));
        return displayBadInput;
    }
    return 0;
}

}  // namespace

const char* programUsage() {
    return "usage: mazesaver --root | -root | --window-id ID  [--seed N]\n"
           "       mazesaver /s | /p ID | /c | /a\n"
           "Grows a random maze wall by wall, solves it and walks the solution.\n"
           "Display mode, for screen-saver daemons (XScreenSaver, xsecurelock):\n"
           "  --root, -root   draw into the window named by XSCREENSAVER_WINDOW, or into\n"
           "                  the root window when it is not set\n"
           "  --window-id ID  draw into window ID (decimal, or hexadecimal after 0x)\n"
           "  --seed N        generator state as if the clock read N (0 to 4294967295):\n"
           "                  the frames of maze-render --size WxH --seed N\n"
           "  Without arguments while XSCREENSAVER_WINDOW is set: as --root.\n"
           "The Windows screen-saver switches (found anywhere in the command line):\n"
           "  /s              full screen; input closes it (after the password, if set)\n"
           "  /p ID           preview inside window ID\n"
           "  /c              configure: there are no settings, so it exits\n"
           "  /a              change password\n"
           "  --help          this text\n"
           "  --version       the program's version\n"
           "Exit codes: 0 done; in the display mode 1 no display or no such window,\n"
           "2 bad arguments or a bad XSCREENSAVER_WINDOW.\n";
}

ProgramRoute routeProgramArguments(int argc, const char* const* argv,
                                   const char* xscreensaverWindow, FILE* out, FILE* err,
                                   int* exitCode) {
    *exitCode = 0;
    // Only the first "--" argument is kept: it is the option named in the message about a missing
    // window, so "--seed 5" alone reports "--seed needs --root ...".
    const char* ownOption = nullptr;
    for (int i = 1; i < argc && !ownOption; ++i)
        if (isOwnOption(argv[i])) ownOption = argv[i];
    if (!ownOption) {
        // The Windows switch search finds "-s" in "--seed" and "-p" in
        // "--preview": it never sees an argument of this program's own.
        return wantsDisplayMode(argc, argv, xscreensaverWindow) ? routeDisplayMode
                                                                : routeWindowsSwitches;
    }
    // --help is looked for across every argument before --version and before any parsing, so
    // "--version --help" writes the usage, and "--help --bogus" writes it too instead of failing.
    for (int i = 1; i < argc; ++i) {
        if (isOption(argv[i], "--help")) {
            *exitCode = writeOut(programUsage(), out, err);
            return routeDone;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (isOption(argv[i], "--version")) {
            *exitCode = writeOut("mazesaver " MAZESAVER_VERSION "\n", out, err);
            return routeDone;
        }
    }
    DisplayModeOptions options;
    std::string reason;
    // Parsed before the window check, so a malformed option reports its own reason rather than the
    // missing-window message.
    if (parseDisplayMode(argc, argv, &options, &reason) != 0) {
        fprintf(err, "mazesaver: %s; see mazesaver --help\n", reason.c_str());
        *exitCode = displayBadInput;
        return routeDone;
    }
    // A seed alone names no window: without a daemon's window it would be
    // a full-screen saver nobody asked for.
    const bool daemonWindow = xscreensaverWindow && *xscreensaverWindow;
    // The environment is withheld from wantsDisplayMode here so that only the arguments are
    // judged, and daemonWindow admits the daemon's window separately: "--seed 7" runs the display
    // mode with XSCREENSAVER_WINDOW set and exits with the bad-input code without it.
    if (!wantsDisplayMode(argc, argv, nullptr) && !daemonWindow) {
        fprintf(err,
                "mazesaver: %s needs --root or --window-id ID (the display mode), or "
                "XSCREENSAVER_WINDOW; see mazesaver --help\n",
                ownOption);
        *exitCode = displayBadInput;
        return routeDone;
    }
    // Reached only with valid options that name a window, either through the arguments or through
    // the daemon's environment.
    return routeDisplayMode;
}
