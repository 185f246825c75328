// The Linux program's entry: the display mode when a screen-saver daemon
// starts us as one of its modes; otherwise the Windows-style saver, through
// WinMain with the command line, without the program's name, as a Windows GUI
// program gets it.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/display_mode.h"
#include "platform/commandline.h"
#include "platform/signals.h"

namespace {
// What WinMain is given as the program's instance: any address of ours.
const int moduleToken = 0;
}

int main(int argc, char** argv) {
    if (wantsDisplayMode(argc, argv, getenv("XSCREENSAVER_WINDOW"))) {
        platformCatchStopSignals();
        return displayModeMain(argc, argv);
    }
    std::string line = joinCommandLine(argc, argv);
    const char* tail = commandLineTail(line.c_str());
    std::vector<char> text(tail, tail + strlen(tail) + 1);
    platformCatchStopSignals();
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(const_cast<int*>(&moduleToken));
    return WinMain(instance, nullptr, text.data(), 1);
}
