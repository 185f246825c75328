// Stop signals: how a session manager, XScreenSaver (SIGTERM), a terminal
// (SIGINT) or a closed terminal (SIGHUP) ends the program.
//
// The operating system was asked to stop the process, so this is not a close
// request of the saver: no password is asked. The first signal makes the
// message loop destroy every window of the program (the saver's teardown
// runs: timer killed, cursor shown, images released, quit posted) and
// GetMessageA then returns the quit message, so the program exits with 0.
// A signal that arrives while no window exists, or while an earlier one is
// still waiting for the loop (a component's own dialog that does not run our
// message loop), ends the process at once with exit code 0.
#pragma once

// Installs the handlers. A signal that was ignored when the program started
// (SIGHUP under nohup, SIGINT for a background job of a script) stays
// ignored.
void platformCatchStopSignals();
