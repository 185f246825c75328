// The process entry: hands the command line, without the program's name, to
// WinMain, as a Windows GUI program gets it.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/display_mode.h"
#include "platform/commandline.h"
#include "platform/signals.h"
#include "platform/windows.h"

namespace {
int moduleToken;
}

int main(int argc, char** argv) {
    // A screen-saver daemon starting us as one of its display modes.
    if (wantsDisplayMode(argc, argv, getenv("XSCREENSAVER_WINDOW"))) {
        platformCatchStopSignals();
        return displayModeMain(argc, argv);
    }
    std::string line = joinCommandLine(argc, argv);
    const char* tail = commandLineTail(line.c_str());
    std::vector<char> text(tail, tail + strlen(tail) + 1);
    platformCatchStopSignals();
    return WinMain(reinterpret_cast<HINSTANCE>(&moduleToken), nullptr, text.data(), 1);
}
