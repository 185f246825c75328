// The Linux program's entry: this program's own options and the display mode
// for screen-saver daemons (host/program_options.h); otherwise the
// Windows-style saver, through WinMain with the command line, without the
// program's name, as a Windows GUI program gets it.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/display_mode.h"
#include "host/program_options.h"
#include "platform/commandline.h"
#include "platform/signals.h"

namespace {
// What WinMain is given as the program's instance: any address of ours.
const int moduleToken = 0;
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
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(const_cast<int*>(&moduleToken));
    return WinMain(instance, nullptr, text.data(), 1);
}
