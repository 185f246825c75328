// The saver session: one object that owns everything a running saver needs
// (the engine, the threads that seed and solve its mazes, the mode, the
// pointer and close state, the windows) behind the contract a screen-saver
// framework gives its modules:
//
//   start(size, view, seed)  the first maze, seeded at once on a worker thread
//   tick(window)             the ticks due by the clock, what they changed
//                            presented at most once per display refresh
//                            (from the window's timer, or where the message
//                            loop keeps the clock, from the loop)
//   resize(size)             a new maze at the new size, the generator running on
//   input(kind, where)       true when this input closes the saver
//   stop()                   threads stopped and waited for, images given back
//
// The window procedures are thin adapters over it: the saver window and the
// black windows on other monitors (host/window.cpp), the display mode for
// screen-saver daemons (host/display_mode.cpp). Each reaches the session that
// made its window through runningSession().
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/saver.h"
#include "maze/maze.h"

// What input a window passed on.
enum class SaverInput { key, button, pointerMoved };

// An engine's mazes seeded and solved on worker threads (host/seeding.cpp):
// every maze, the first one too, is seeded on a second engine, which the
// engine adopts on the first tick that finds it ready, so seeding never
// holds up the thread that ticks.
class WorkerSeeding : private MazeElsewhere {
public:
    explicit WorkerSeeding(MazeEngine& engine) : engine(engine) {}
    // Stops what is still under way (threads are waited for).
    ~WorkerSeeding() { end(); }
    WorkerSeeding(const WorkerSeeding&) = delete;
    WorkerSeeding& operator=(const WorkerSeeding&) = delete;

    // After the engine's setUpAwaiting: its first maze seeded elsewhere.
    void begin();
    // After each tick: a complete maze gets the next one seeded meanwhile.
    void aheadAfterTick();
    // Seeding and solving stopped and waited for, the second engine's images
    // given back; the engine seeds and solves in its own ticks again.
    void end();

private:
    bool takeMaze(MazeEngine& engine) override;
    bool beginSolving(MazeEngine& engine) override;
    bool solutionReady(MazeEngine& engine) override;
    void startSeeding();
    void stopSeeding();
    void waitForSolving();

    MazeEngine& engine;
    MazeEngine preparedEngine;   // where the next maze is seeded
    HANDLE seedingThread = NULL;
    bool seedingNext = false;    // preparedEngine holds or makes the next maze
    HANDLE solvingThread = NULL;
};

class SaverSession {
public:
    SaverSession();
    // Stops what is still under way (threads are waited for).
    ~SaverSession();
    SaverSession(const SaverSession&) = delete;
    SaverSession& operator=(const SaverSession&) = delete;

    // The contract.
    // The engine set up for a window of this size (the engine's sizes are 16
    // bits: a larger one gets a maze of the largest size, drawn from the top
    // left) awaiting its first maze, which a worker thread seeds. The images
    // are not made when the "image" fault is asked for.
    void start(int32_t width, int32_t height, MazeView view, uint32_t seed);
    // Starts the session's clock at 0 ticks (host/ticks.cpp); startTicking
    // then has it run.
    void startClock();
    // The saver window's ticks from now on: from the message loop where it
    // keeps the clock (loopKeepsTheClock), otherwise from the window's timer
    // (timerId 0 when none could be set: nothing moves).
    void startTicking(HWND window);
    // For each timer message of the session's window, or each turn of the
    // loop where that keeps the clock (loopTurn): the engine runs the
    // ticks that fell due by the clock (once a maze is complete, the next one
    // is seeded meanwhile), then presents what they changed to the window,
    // unless it presented in this refresh period already.
    void tick(HWND window);
    // A fresh maze at the new size, the generator going on from where it is
    // (a seeded run stays reproducible).
    void resize(int32_t width, int32_t height);
    // True when this input asks the saver to close: only in full screen,
    // where a key or a button always does, and the pointer once it has moved
    // more than three pixels both ways from where it was at the start, after
    // six moves. x and y: the pointer's position on the screen's scale.
    bool input(SaverInput kind, int32_t x = 0, int32_t y = 0);
    // A close request: true when the window may go (a preview always; full
    // screen when the password check lets it). Otherwise the pointer goes
    // back to where it was and its moves count from zero again.
    bool closeRequested();
    // Seeding and solving stopped and waited for, the engine's images given
    // back; the engine seeds and solves in its own ticks again.
    void stop();

    // The program: the single-instance rule, the command line and the modes,
    // then the message loop. Returns the exit code (WinMain's).
    int runSaver(HINSTANCE instance, const char* commandLine);
    // One turn of the message loop. Where the loop ticks the saver window:
    // every message waiting is dispatched, then the loop sleeps until the
    // next display refresh and runs the ticks due by then; input waits for
    // at most that refresh. Otherwise one message is waited for and
    // dispatched. False once WM_QUIT came, with its exit code.
    bool loopTurn(int* exitCode);

    // The saver window, in preview inside parentWindow, otherwise full screen
    // with black windows on the other monitors. 0 on success, 1 when the
    // class or the window could not be made.
    int createSaverWindow(int preview);
    // The full-screen saver's black windows on the monitors other than the
    // primary, in the order the system listed the monitors; none in preview.
    int monitorWindowCount() const { return int(monitorWindows.size()); }
    HWND monitorWindow(int index) const;
    // 1 keeps the saver open, 0 lets it close.
    int checkPasswordBeforeClose(HWND window);
    // Covers every monitor but the primary; takes the covers away again.
    void createMonitorWindows();
    void destroyMonitorWindows();

    // The session's state, under the names the saver has always used.
    int16_t saverMode = modeConfigure;
    HINSTANCE moduleInstance = NULL;
    HWND parentWindow = NULL;
    // The window the maze is drawn into: the saver window, or in the display
    // mode the daemon's window as this process knows it (kept after its end:
    // IsWindow tells).
    HWND saverWindow = NULL;
    int16_t windowWidth = 0;  // the window's size, taken before it exists
    int16_t windowHeight = 0;
    uint32_t timerId = 0;
    // The message loop runs the saver window's ticks (startTicking); then the
    // window has a timer only while a dialog runs a loop of its own.
    bool ticksFromLoop = false;
    POINT savedCursorPos = {0, 0};
    // Whether savedCursorPos holds the pointer's place. A Wayland compositor
    // tells a client where the pointer is only once it is over one of the
    // client's surfaces: until then the first position a move reports stands
    // for the place at start.
    bool savedCursorKnown = false;
    uint16_t mouseMoveCount = 0;
    int32_t passwordCheckDepth = 0;
    std::vector<HWND> monitorWindows;
    // Set up on start, ticked by the window's timer, its images released on
    // stop.
    MazeEngine saverEngine;
    // Where the first maze takes its generator state (the clock; tests and
    // --seed choose one).
    std::function<uint32_t()> saverSeed = clockSeed;
    // The engine's clock: ticks run against the time gone, and the refresh
    // period of the last presentation.
    TickClock tickClock = {};

    // The display mode on a display with several outputs (Wayland gives one
    // window to each): the first window draws the session's engine; each
    // further one a maze of its own, seeded on worker threads as the first
    // one's are, on its own clock. The n-th window made takes the seed + n.
    struct OutputMaze {
        HWND window = NULL;
        uint32_t timer = 0;
        TickClock clock = {};
        MazeEngine engine;
        WorkerSeeding seeding{engine};  // declared after the engine: ends first
    };
    std::vector<std::unique_ptr<OutputMaze>> otherOutputs;
    bool outputWindowLive = false;  // saverWindow is a live display-mode window
    int outputWindowsMade = 0;

private:
    MazeView mazeView = MazeView::fullScreen;
    // The session engine's next maze and its solutions come from worker
    // threads.
    WorkerSeeding seeding{saverEngine};
};

// The session whose windows are on the screen: the one that made the window
// a window procedure is called for. Null before any.
SaverSession* runningSession();
void makeRunning(SaverSession* session);
