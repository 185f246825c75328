// maze-render: the maze engine without a window (see render.h).
#include "tools/output_file.h"
#include "tools/render.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // Hash lines end in a bare newline on every platform, so that runs can
    // be compared byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // Stopped from outside, a run leaves no temporary image behind.
    removeOutputFilesOnStopSignals();
    return renderMain(argc, argv, stdout, stderr);
}
