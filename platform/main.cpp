// The process entry: this program's own options and the display mode
// (host/program_options.h); otherwise the command line, without the
// program's name, goes to WinMain, as a Windows GUI program gets it.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/display_mode.h"
#include "host/program_options.h"
#include "platform/commandline.h"
#include "platform/signals.h"
#include "platform/windows.h"

namespace {
int moduleToken;
}

int main(int argc, char** argv) {
    int status = 0;
    switch (routeProgramArguments(argc, argv, getenv("XSCREENSAVER_WINDOW"), stdout, stderr,
                                  &status)) {
    case routeDone:
        return status;
    case routeDisplayMode:
        // A screen-saver daemon starting us as one of its display modes.
        platformCatchStopSignals();
        return displayModeMain(argc, argv);
    case routeWindowsSwitches:
        break;
    }
    std::string line = joinCommandLine(argc, argv);
    const char* tail = commandLineTail(line.c_str());
    std::vector<char> text(tail, tail + strlen(tail) + 1);
    platformCatchStopSignals();
    return WinMain(reinterpret_cast<HINSTANCE>(&moduleToken), nullptr, text.data(), 1);
}
