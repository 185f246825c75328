// Seeding a maze never holds up the message loop: every maze, the first one
// too, is seeded by startMaze on a second engine on a worker thread, and the
// saver's engine adopts it on the first tick that finds it ready. The next
// maze is seeded while the walker walks the current one (the generator is
// not drawn from between the completion of a maze and its restart), so the
// restart normally finds it ready; a tick that does not presents nothing
// new. Closing the saver ends a seeding under way at once. A completed maze
// is solved on a worker thread too (on an 8K screen that takes longer than
// a tick should), while the completion's frame goes out.
#include "host/saver.h"

namespace {

// Never destroyed: the process may end (exit from a handler, a static
// destructor's turn) while a seeding thread still walks in it.
MazeEngine& preparedEngine = *new MazeEngine();
HANDLE seedingThread;
MazeEngine* seedingFor;  // the engine the prepared maze is for
HANDLE solvingThread;

DWORD WINAPI solveMaze(LPVOID engine) {
    static_cast<MazeEngine*>(engine)->solveMaze();
    return 0;
}

// MazeEngine::solver: the solve on its own thread; none to be had, in the tick.
bool beginSolving(void*, MazeEngine& engine) {
    solvingThread = CreateThread(NULL, 0, solveMaze, &engine, 0, NULL);
    return solvingThread != NULL;
}

bool solutionReady(void*, MazeEngine&) {
    if (!solvingThread) return true;
    if (WaitForSingleObject(solvingThread, 0) != WAIT_OBJECT_0) return false;
    CloseHandle(solvingThread);
    solvingThread = NULL;
    return true;
}

// A solve is short: the engine's mask may only be given back after it.
void waitForSolving(MazeEngine& engine) {
    if (!solvingThread) return;
    WaitForSingleObject(solvingThread, INFINITE);
    CloseHandle(solvingThread);
    solvingThread = NULL;
    engine.awaitingSolution = false;
}

DWORD WINAPI seedMaze(LPVOID engine) {
    static_cast<MazeEngine*>(engine)->startMaze();
    return 0;
}

// Stops a seeding under way (its seed walks end at their next restart) and
// waits for its thread.
void stopSeeding() {
    if (seedingThread) {
        preparedEngine.stopSeeding.store(true);
        WaitForSingleObject(seedingThread, INFINITE);
        CloseHandle(seedingThread);
        seedingThread = NULL;
    }
    seedingFor = NULL;
}

// Starts seeding the maze that follows engine's current state.
void startSeeding(MazeEngine& engine) {
    engine.prepareNext(preparedEngine);
    seedingFor = &engine;
    seedingThread = CreateThread(NULL, 0, seedMaze, &preparedEngine, 0, NULL);
    // No thread to be had: seeded here, as it always was.
    if (!seedingThread) seedMaze(&preparedEngine);
}

// The engine's source of its next maze (MazeEngine::nextMaze).
bool takeSeededMaze(void*, MazeEngine& engine) {
    if (seedingFor != &engine) return false;
    if (seedingThread) {
        if (WaitForSingleObject(seedingThread, 0) != WAIT_OBJECT_0) return false;
        CloseHandle(seedingThread);
        seedingThread = NULL;
    }
    seedingFor = NULL;
    engine.adoptMaze(preparedEngine);
    return true;
}

}  // namespace

void beginSeeding(MazeEngine& engine) {
    // A seeding for a window that went without its teardown is not wanted.
    stopSeeding();
    engine.nextMaze.take = takeSeededMaze;
    engine.nextMaze.context = NULL;
    engine.solver.begin = beginSolving;
    engine.solver.ready = solutionReady;
    engine.solver.context = NULL;
    startSeeding(engine);
}

void seedAheadAfterTick(MazeEngine& engine) {
    // A complete maze with no seeding yet for the one after it.
    if (engine.mazeState.mazePhase == 1 && !engine.awaitingMaze && seedingFor != &engine)
        startSeeding(engine);
}

void endSeeding(MazeEngine& engine) {
    engine.nextMaze.take = NULL;
    waitForSolving(engine);
    engine.solver.begin = NULL;
    if (seedingFor != &engine) return;
    stopSeeding();
    preparedEngine.releaseImages();
}
