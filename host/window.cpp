// The saver window and, in full screen, the black windows that cover every
// other monitor: their classes and creation, and window procedures that turn
// their messages into the running session's contract (start, tick, input,
// close, stop) and carry out what it answers. Also the presenter that puts
// the engine's frames into a window.
#include <vector>

#include "host/session.h"

const char saverClassName[] = "ZORV.qhx";
// Its own class, so that the single-instance rule still finds exactly one
// window of the saver's class.
const char monitorClassName[] = "ZORV.qhx.monitor";

BITMAPINFOHEADER frameBitmapHeader(const MazeFrame& frame) {
    BITMAPINFOHEADER header;
    header.biSize = 40;
    header.biWidth = frame.width;
    header.biHeight = frame.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = 0;
    header.biXPelsPerMeter = 1;
    header.biYPelsPerMeter = 1;
    header.biClrUsed = 0;
    header.biClrImportant = 0;
    return header;
}

namespace {

int64_t areaOf(const FrameArea& area) {
    return area.empty() ? 0 : int64_t(area.right - area.left + 1) * int64_t(area.bottom - area.top + 1);
}

// Where drawing reaches the screen as one rectangle around everything drawn
// since it last went out (Wine: see sendDrawnSoFar), areas far apart send
// all the screen between them: while a new maze went out in bands, the band
// and a wall growing at the other end made nearly a whole 7680 x 4320 frame
// a refresh. So an area far from the ones drawn since is preceded by
// sendDrawnSoFar. That costs a request to the Wine server and one to the X
// server, about what copying some tens of thousands of pixels costs, so
// only an area that would grow the rectangle by well over that, this many
// pixels (a megabyte for the X server to copy), gets it.
const int64_t separatePixels = int64_t(1) << 18;
// The rectangle around what this process has drawn since the last look
// (or the start of the presentation, when Wine sent everything anyway).
FrameArea drawnSinceSent = {0, 0, -1, -1};

}  // namespace

void startPresentation() { drawnSinceSent = FrameArea{0, 0, -1, -1}; }

// The engine presents through this: the frame goes to the window's device
// context unscaled, at the client area's top left corner. A window that
// keeps its contents gets only the changed areas (nothing when nothing
// changed); otherwise the whole frame goes out on every presentation.
void presentToWindow(MazeDevice device, const MazeFrame& frame, const FrameArea& changed) {
    HDC dc = static_cast<HDC>(device);
    SetStretchBltMode(dc, COLORONCOLOR);
    const BITMAPINFOHEADER header = frameBitmapHeader(frame);
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(&header);
    const uint32_t height = uint32_t(frame.height);
    if (!windowsKeepTheirContents()) {
        SetDIBitsToDevice(dc, 0, 0, uint32_t(frame.width), height, 0, 0, 0, height, frame.bits,
                          info, DIB_RGB_COLORS);
        return;
    }
    if (changed.empty()) return;
    const FrameArea joined = drawnSinceSent.joined(changed);
    if (!drawnSinceSent.empty() &&
        areaOf(joined) - areaOf(drawnSinceSent) - areaOf(changed) > separatePixels) {
        sendDrawnSoFar();
        drawnSinceSent = changed;
    } else {
        drawnSinceSent = joined;
    }
    // All rows are handed over and the source rectangle picks the part; a
    // bottom-up bitmap's source y is the distance of the rectangle's lower
    // edge from the bottom row.
    SetDIBitsToDevice(dc, changed.left, changed.top, uint32_t(changed.right - changed.left + 1),
                      uint32_t(changed.bottom - changed.top + 1), changed.left,
                      frame.height - 1 - changed.bottom, 0, height, frame.bits, info,
                      DIB_RGB_COLORS);
}

namespace {

// A close request goes to the saver window, and through its password check.
LRESULT askToClose(SaverSession& session) {
    PostMessageA(session.saverWindow, WM_CLOSE, 0, 0);
    return 0;
}

BOOL CALLBACK addMonitorWindow(HMONITOR monitor, HDC, LPRECT, LPARAM sessionPointer) {
    SaverSession& session = *reinterpret_cast<SaverSession*>(sessionPointer);
    MONITORINFO info;
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info) || (info.dwFlags & MONITORINFOF_PRIMARY)) return TRUE;
    const RECT& area = info.rcMonitor;
    // No owner: an owned window would be tied to the saver window's place in
    // the stacking order; these are destroyed with it explicitly instead.
    HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, monitorClassName, "",
                                  WS_POPUP | WS_VISIBLE, area.left, area.top,
                                  area.right - area.left, area.bottom - area.top, NULL, NULL,
                                  session.moduleInstance, NULL);
    if (window) session.monitorWindows.push_back(window);
    return TRUE;
}

}  // namespace

// Covers every monitor but the primary, where the saver window is. A
// monitor that cannot be covered stays as it is; the saver runs regardless.
void SaverSession::createMonitorWindows() {
    WNDCLASSA windowClass;
    windowClass.style = 0;
    windowClass.lpfnWndProc = monitorWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = moduleInstance;
    windowClass.hIcon = NULL;
    windowClass.hCursor = NULL;  // the cursor is hidden on every monitor
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = NULL;
    windowClass.lpszClassName = monitorClassName;
    // Already registered by an earlier saver window in this process: the
    // same class serves again.
    RegisterClassA(&windowClass);
    monitorWindows.clear();
    EnumDisplayMonitors(NULL, NULL, addMonitorWindow, reinterpret_cast<LPARAM>(this));
}

void SaverSession::destroyMonitorWindows() {
    std::vector<HWND> windows;
    windows.swap(monitorWindows);
    for (HWND window : windows) DestroyWindow(window);
}

HWND SaverSession::monitorWindow(int index) const {
    return index >= 0 && index < int(monitorWindows.size()) ? monitorWindows[size_t(index)] : NULL;
}

// Input here is input on the saver window: a close request goes to it, and
// through its password check.
LRESULT CALLBACK monitorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SaverSession* running = runningSession();
    if (!running) return DefWindowProcA(window, message, wParam, lParam);
    SaverSession& session = *running;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (session.input(SaverInput::key)) return askToClose(session);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (session.input(SaverInput::button)) return askToClose(session);
        return 0;

    case WM_CLOSE:
        return askToClose(session);

    case WM_SYSCOMMAND:
        return 0;

    case WM_MOUSEMOVE: {
        // The full screen position (which may be negative), so the same
        // differences come out on every monitor.
        RECT area = {0, 0, 0, 0};
        GetWindowRect(window, &area);
        int32_t x = area.left + int16_t(LOWORD(lParam));
        int32_t y = area.top + int16_t(HIWORD(lParam));
        if (session.input(SaverInput::pointerMoved, x, y)) return askToClose(session);
        break;
    }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int SaverSession::createSaverWindow(int preview) {
    WNDCLASSA windowClass;
    // A device context of its own: under Wine, GetDC of a window without one
    // takes a context from a shared cache and resets all its state, about a
    // tenth of the processor time of a timer message.
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = saverWindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = moduleInstance;
    windowClass.hIcon = LoadIconA(moduleInstance, MAKEINTRESOURCEA(32512));
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = NULL;
    windowClass.lpszClassName = saverClassName;
    if (RegisterClassA(&windowClass) == 0) return 1;

    DWORD style;
    DWORD exStyle;
    if (preview) {
        RECT parentRect = {0, 0, 0, 0};
        GetWindowRect(parentWindow, &parentRect);
        windowWidth = int16_t(parentRect.right - parentRect.left);
        windowHeight = int16_t(parentRect.bottom - parentRect.top);
        style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        exStyle = 0;
    } else {
        HDC screen = GetDC(NULL);
        windowWidth = int16_t(GetDeviceCaps(screen, HORZRES));
        windowHeight = int16_t(GetDeviceCaps(screen, VERTRES));
        ReleaseDC(NULL, screen);
        style = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        exStyle = WS_EX_TOPMOST;
    }
    // The window procedure serves this session from its first message on.
    makeRunning(this);
    saverWindow = CreateWindowExA(exStyle, saverClassName, "Screen Saver", style, 0, 0,
                                  windowWidth, windowHeight, parentWindow, NULL, moduleInstance,
                                  NULL);
    if (saverWindow == NULL) return 1;
    if (!preview) {
        createMonitorWindows();
        // Whatever the new windows took from the saver window's picture
        // (monitors that overlap) is painted again.
        InvalidateRect(saverWindow, NULL, FALSE);
    }
    return 0;
}

LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SaverSession* running = runningSession();
    if (!running) return DefWindowProcA(window, message, wParam, lParam);
    SaverSession& session = *running;
    const bool preview = session.saverMode == modePreview;
    switch (message) {
    case WM_CREATE:
        session.saverWindow = window;
        session.start(session.windowWidth, session.windowHeight,
                      preview ? MazeView::preview : MazeView::fullScreen, session.saverSeed());
        // A test may ask for the timer to fail, as when the system has none
        // left: nothing ticks (from a timer or the loop), nothing animates,
        // and input still closes the saver.
        session.startClock();
        if (!saverFault("timer")) session.startTicking(window);
        if (!preview) {
            session.savedCursorKnown = GetCursorPos(&session.savedCursorPos) != FALSE;
            ShowCursor(FALSE);
        }
        break;

    case WM_DESTROY:
        session.destroyMonitorWindows();
        KillTimer(window, saverTimerId);
        session.ticksFromLoop = false;
        ShowCursor(TRUE);
        session.stop();
        PostQuitMessage(0);
        return 0;

    case WM_CLOSE:
        if (session.closeRequested()) DestroyWindow(window);
        return 0;

    // Nothing is erased: WM_PAINT paints every pixel of the area from the
    // frame, so an uncovered part never flashes black.
    case WM_ERASEBKGND:
        return 1;

    case WM_PAINT:
        paintFromFrame(window, session.saverEngine);
        return 0;

    // The full-screen window has taken another size (on Wayland, the
    // output with the maze went away and the window moved to another): a
    // maze of the new size. The size the window was made with changes
    // nothing.
    case WM_SIZE:
        if (!preview && (LOWORD(lParam) != uint16_t(session.windowWidth) ||
                         HIWORD(lParam) != uint16_t(session.windowHeight))) {
            session.windowWidth = int16_t(LOWORD(lParam));
            session.windowHeight = int16_t(HIWORD(lParam));
            session.resize(session.windowWidth, session.windowHeight);
        }
        break;

    // Another screen size or depth: all of the window is painted again.
    case WM_DISPLAYCHANGE:
        InvalidateRect(window, NULL, FALSE);
        break;

    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (!session.input(SaverInput::key)) break;
        return askToClose(session);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (!session.input(SaverInput::button)) break;
        return askToClose(session);

    case WM_SYSCOMMAND:
        return 0;

    case WM_TIMER:
        session.tick(window);
        break;

    case WM_MOUSEMOVE:
        // x and y as the saver window reads them from its message.
        if (session.input(SaverInput::pointerMoved, LOWORD(lParam), HIWORD(lParam)))
            return askToClose(session);
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
