// Seeding a maze never holds up the message loop: every maze, the first one
// too, is seeded by startMaze on a second engine on a worker thread, and the
// engine (the session's, or a further output's in the display mode) adopts
// it on the first tick that finds it ready. The next
// maze is seeded while the walker walks the current one (the generator is
// not drawn from between the completion of a maze and its restart), so the
// restart normally finds it ready; a tick that does not presents nothing
// new. Closing the saver ends a seeding under way at once. A completed maze
// is solved on a worker thread too (on an 8K screen that takes longer than
// a tick should), while the completion's frame goes out.
#include "host/session.h"

namespace {

DWORD WINAPI solveMaze(LPVOID engine) {
    static_cast<MazeEngine*>(engine)->solveMaze();
    return 0;
}

DWORD WINAPI seedMaze(LPVOID engine) {
    static_cast<MazeEngine*>(engine)->startMaze();
    return 0;
}

}  // namespace

// The solve on its own thread; none to be had, in the tick.
bool WorkerSeeding::beginSolving(MazeEngine& target) {
    solvingThread = CreateThread(NULL, 0, solveMaze, &target, 0, NULL);
    return solvingThread != NULL;
}

bool WorkerSeeding::solutionReady(MazeEngine&) {
    if (!solvingThread) return true;
    if (WaitForSingleObject(solvingThread, 0) != WAIT_OBJECT_0) return false;
    CloseHandle(solvingThread);
    solvingThread = NULL;
    return true;
}

// A solve is short: the engine's mask may only be given back after it.
void WorkerSeeding::waitForSolving() {
    if (!solvingThread) return;
    WaitForSingleObject(solvingThread, INFINITE);
    CloseHandle(solvingThread);
    solvingThread = NULL;
}

// Stops a seeding under way (its seed walks end at their next restart) and
// waits for its thread.
void WorkerSeeding::stopSeeding() {
    if (seedingThread) {
        preparedEngine.stopSeeding.store(true);
        WaitForSingleObject(seedingThread, INFINITE);
        CloseHandle(seedingThread);
        seedingThread = NULL;
    }
    seedingNext = false;
}

// Starts seeding the maze that follows the engine's current state.
void WorkerSeeding::startSeeding() {
    engine.prepareNext(preparedEngine);
    seedingNext = true;
    seedingThread = CreateThread(NULL, 0, seedMaze, &preparedEngine, 0, NULL);
    // No thread to be had: seeded here, as it always was.
    if (!seedingThread) seedMaze(&preparedEngine);
}

// The engine's source of its next maze.
bool WorkerSeeding::takeMaze(MazeEngine& target) {
    if (!seedingNext) return false;
    if (seedingThread) {
        if (WaitForSingleObject(seedingThread, 0) != WAIT_OBJECT_0) return false;
        CloseHandle(seedingThread);
        seedingThread = NULL;
    }
    seedingNext = false;
    target.adoptMaze(preparedEngine);
    return true;
}

void WorkerSeeding::begin() {
    engine.makeElsewhere(this);
    startSeeding();
}

void WorkerSeeding::aheadAfterTick() {
    // A complete maze with no seeding yet for the one after it.
    const MazePhase phase = engine.phase();
    if ((phase == MazePhase::walking || phase == MazePhase::awaitingSolution) && !seedingNext)
        startSeeding();
}

void WorkerSeeding::end() {
    waitForSolving();
    engine.makeElsewhere(nullptr);
    if (seedingNext || seedingThread) stopSeeding();
    // What it holds, a maze under way or the images an adopted maze left.
    preparedEngine.releaseImages();
}
