// The saver session's contract (host/session.h): start, tick, resize, input,
// close and stop, and the program run that chooses a mode and loops.
#include "host/session.h"

#include <algorithm>

namespace {

// The one session whose windows the window procedures serve.
SaverSession* running;

typedef DWORD(WINAPI* PwdChangePasswordProc)(LPCSTR provider, HWND parent, DWORD reserved1,
                                              LPVOID reserved2);

void changePassword(HWND parent) {
    HMODULE library = LoadLibraryA("MPR.DLL");
    if (!library) {
        saverMessageBox(mprMissingText, "ZORV", MB_OK);
        return;
    }
    FARPROC procedure = GetProcAddress(library, "PwdChangePasswordA");
    if (procedure) {
        PwdChangePasswordProc change = reinterpret_cast<PwdChangePasswordProc>(
            reinterpret_cast<void (*)(void)>(procedure));
        change("SCRSAVE", parent, 0, 0);
    }
    FreeLibrary(library);
}

}  // namespace

SaverSession* runningSession() { return running; }

void makeRunning(SaverSession* session) { running = session; }

SaverSession::SaverSession() = default;

SaverSession::~SaverSession() {
    stop();
    if (running == this) running = nullptr;
}

void SaverSession::start(int32_t width, int32_t height, MazeView view, uint32_t seed) {
    seeding.end();
    mazeView = view;
    saverEngine.framePresenter = presentToWindow;
    saverEngine.presentPixelLimit = windowsKeepTheirContents() ? framePixelsPerPresent : 0;
    // The images' creation may fail (no memory for a screen this size): the
    // engine then draws nothing and never walks, so the window stays black
    // and input still closes it.
    saverEngine.setUpAwaiting(std::min(width, maxMazeSide), std::min(height, maxMazeSide), view,
                              seed, !saverFault("image"));
    // The maze is seeded on another thread: the window is there at once and
    // answers input while a huge maze is seeded.
    seeding.begin();
}

void SaverSession::startClock() { startTickClock(tickClock, saverWindow); }

void SaverSession::startTicking(HWND window) {
    if (loopKeepsTheClock) {
        ticksFromLoop = true;
        return;
    }
    timerId = uint32_t(setTickTimer(window, tickClock));
}

void SaverSession::tick(HWND window) {
    const UINT interval = runDueTicks(window, saverEngine, tickClock, [this] { seeding.aheadAfterTick(); });
    // The same timer, set again, asks for less.
    if (interval && timerId) SetTimer(window, saverTimerId, interval, NULL);
}

void SaverSession::resize(int32_t width, int32_t height) {
    start(width, height, mazeView, saverEngine.randomState());
}

bool SaverSession::input(SaverInput kind, int32_t x, int32_t y) {
    // A preview ends on nothing the user does in it.
    if (saverMode != modeFullScreen) return false;
    if (kind != SaverInput::pointerMoved) return true;
    if (!savedCursorKnown) {
        savedCursorPos.x = x;
        savedCursorPos.y = y;
        savedCursorKnown = true;
    }
    mouseMoveCount = uint16_t(mouseMoveCount + 1);
    if (mouseMoveCount <= 6) return false;
    // 32-bit differences and absolute values, wrapping rather than
    // overflowing; only their low 16 bits, read as signed, are compared.
    uint32_t dx = uint32_t(savedCursorPos.x) - uint32_t(x);
    uint32_t dy = uint32_t(savedCursorPos.y) - uint32_t(y);
    if (int32_t(dx) < 0) dx = 0u - dx;
    if (int32_t(dy) < 0) dy = 0u - dy;
    return int16_t(uint16_t(dx)) > 3 && int16_t(uint16_t(dy)) > 3;
}

bool SaverSession::closeRequested() {
    if (saverMode == modePreview) return true;
    // The password dialog runs a message loop of its own, which knows
    // nothing of this loop's clock: a timer keeps the maze moving behind it.
    const bool dialogTimer = ticksFromLoop && timerId == 0 &&
                             SetTimer(saverWindow, saverTimerId, tickClock.timerInterval, NULL) != 0;
    if (dialogTimer) timerId = saverTimerId;
    const int keepOpen = checkPasswordBeforeClose(saverWindow);
    if (dialogTimer) {
        KillTimer(saverWindow, saverTimerId);
        timerId = 0;
    }
    if (keepOpen == 0) return true;
    SetCursorPos(savedCursorPos.x, savedCursorPos.y);
    mouseMoveCount = 0;
    return false;
}

void SaverSession::stop() {
    seeding.end();
    saverEngine.releaseImages();
}

int SaverSession::runSaver(HINSTANCE instance, const char* commandLine) {
    moduleInstance = instance;
    if (FindWindowA(saverClassName, NULL)) return 0;
    if (parseCommandLine(commandLine, &parentWindow, &saverMode) == 1) return 0;
    switch (saverMode) {
    case modeConfigure:
        InitCommonControls();
        return 0;
    case modePreview:
    case modeFullScreen:
        if (createSaverWindow(saverMode == modePreview ? 1 : 0) != 0) {
            saverMessageBox(windowFailText, initErrorCaption, MB_OK | MB_SETFOREGROUND);
            return 0;
        }
        break;
    case modeChangePassword:
        changePassword(parentWindow);
        return 0;
    default:
        return 0;
    }
    int exitCode = 0;
    while (loopTurn(&exitCode)) {
    }
    return exitCode;
}

bool SaverSession::loopTurn(int* exitCode) {
    MSG message;
#ifdef _WIN32
    if (ticksFromLoop) {
        // An empty queue also sends what the last presentation drew (under
        // Wine the window's picture goes out when the thread finds its queue
        // empty).
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                *exitCode = int(message.wParam);
                return false;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // The window may have gone meanwhile; its quit message comes next.
        if (!ticksFromLoop) return true;
        Sleep(timeToNextRefresh(tickClock));
        tick(saverWindow);
        return true;
    }
#endif
    if (!GetMessageA(&message, NULL, 0, 0)) {
        *exitCode = int(message.wParam);
        return false;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    return true;
}
