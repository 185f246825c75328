// Stop signals: the handler only records the request and wakes the message
// wait through a pipe; the message loop does the teardown on its own thread.
#include "platform/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/internal.h"

namespace {

// 0 none, 1 requested, 2 taken by the message loop.
volatile sig_atomic_t stopRequested;
volatile sig_atomic_t liveWindows;
int stopPipe[2] = {-1, -1};

void onStopSignal(int) {
    // Nothing could see the request: leave now, as the loop would have.
    if (liveWindows == 0 || stopRequested) _exit(0);
    stopRequested = 1;
    int saved = errno;
    if (stopPipe[1] >= 0) {
        char byte = 's';
        ssize_t ignored = write(stopPipe[1], &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

void catchUnlessIgnored(int number) {
    struct sigaction current;
    if (sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}

}  // namespace

void platformCatchStopSignals() {
    if (stopPipe[0] < 0 && pipe(stopPipe) == 0) {
        for (int end : stopPipe) {
            fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
            fcntl(end, F_SETFD, FD_CLOEXEC);
        }
    }
    catchUnlessIgnored(SIGTERM);
    catchUnlessIgnored(SIGINT);
    catchUnlessIgnored(SIGHUP);
}

int platformStopFd() { return stopPipe[0]; }

void platformSetLiveWindows(int count) { liveWindows = count; }

bool platformTakeStopRequest() {
    if (stopRequested != 1) return false;
    if (stopPipe[0] >= 0) {
        char drain[16];
        while (read(stopPipe[0], drain, sizeof drain) > 0) {
        }
    }
    // Not cleared: a later signal finds the program already on its way out.
    stopRequested = 2;
    return true;
}

void platformResetStop() { stopRequested = 0; }
