// The saver window: its class, creation, ticks, input that ends a full-screen
// run, closing and teardown; in full screen, the black windows that cover
// every other monitor.
#include <vector>

#include "host/saver.h"

int16_t saverMode;
HINSTANCE moduleInstance;
HWND parentWindow;
HWND saverWindow;
int16_t windowX;
int16_t windowY;
uint32_t timerId;
POINT savedCursorPos;
uint16_t mouseMoveCount;
int32_t passwordCheckDepth;

const char saverClassName[] = "ZORV.qhx";
// Its own class, so that the single-instance rule still finds exactly one
// window of the saver's class.
const char monitorClassName[] = "ZORV.qhx.monitor";

// Never destroyed: the process may end while a solving thread works in it.
MazeEngine& saverEngine = *new MazeEngine();
uint32_t (*saverSeed)() = clockSeed;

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

// The engine presents through this: the frame goes to the window's device
// context unscaled, at the client area's top left corner. A window that
// keeps its contents gets only the changed rectangle (nothing when nothing
// changed); otherwise the whole frame goes out on every tick.
void presentToWindow(MazeDevice device, const MazeFrame& frame, const FrameArea& changed) {
    HDC dc = static_cast<HDC>(device);
    SetStretchBltMode(dc, COLORONCOLOR);
    const BITMAPINFOHEADER header = frameBitmapHeader(frame);
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(&header);
    const uint32_t height = uint32_t(frame.height);
    if (!windowsKeepTheirContents) {
        SetDIBitsToDevice(dc, 0, 0, uint32_t(frame.width), height, 0, 0, 0, height, frame.bits,
                          info, DIB_RGB_COLORS);
        return;
    }
    if (changed.empty()) return;
    // All rows are handed over and the source rectangle picks the part; a
    // bottom-up bitmap's source y is the distance of the rectangle's lower
    // edge from the bottom row.
    SetDIBitsToDevice(dc, changed.left, changed.top, uint32_t(changed.right - changed.left + 1),
                      uint32_t(changed.bottom - changed.top + 1), changed.left,
                      frame.height - 1 - changed.bottom, 0, height, frame.bits, info,
                      DIB_RGB_COLORS);
}

namespace {

// The window's size, taken before the window exists.
int16_t windowWidth;
int16_t windowHeight;

bool previewMode() { return saverMode == modePreview; }

// The black windows on the monitors other than the primary, while the
// full-screen saver runs.
std::vector<HWND> monitorWindows;

// Whether savedCursorPos holds the pointer's place. A Wayland compositor
// tells a client where the pointer is only once it is over one of the
// client's surfaces: until then the first position a move reports stands for
// the place at start.
bool savedCursorKnown;

// x and y: the pointer's position as the saver window reads it from its
// message; for a monitor window, the full screen position (which may be
// negative), so the same differences come out on every monitor.
LRESULT mouseMoved(HWND window, uint32_t x, uint32_t y, WPARAM wParam, LPARAM lParam) {
    if (!savedCursorKnown) {
        savedCursorPos.x = int32_t(x);
        savedCursorPos.y = int32_t(y);
        savedCursorKnown = true;
    }
    mouseMoveCount = uint16_t(mouseMoveCount + 1);
    if (mouseMoveCount <= 6) return DefWindowProcA(window, WM_MOUSEMOVE, wParam, lParam);
    // 32-bit differences and absolute values, wrapping rather than
    // overflowing; only their low 16 bits, read as signed, are compared.
    uint32_t dx = uint32_t(savedCursorPos.x) - x;
    uint32_t dy = uint32_t(savedCursorPos.y) - y;
    if (int32_t(dx) < 0) dx = 0u - dx;
    if (int32_t(dy) < 0) dy = 0u - dy;
    if (int16_t(uint16_t(dx)) > 3 && int16_t(uint16_t(dy)) > 3) {
        PostMessageA(saverWindow, WM_CLOSE, 0, 0);
        return 0;
    }
    return DefWindowProcA(window, WM_MOUSEMOVE, wParam, lParam);
}

BOOL CALLBACK addMonitorWindow(HMONITOR monitor, HDC, LPRECT, LPARAM) {
    MONITORINFO info;
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info) || (info.dwFlags & MONITORINFOF_PRIMARY)) return TRUE;
    const RECT& area = info.rcMonitor;
    // No owner: an owned window would be tied to the saver window's place in
    // the stacking order; these are destroyed with it explicitly instead.
    HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, monitorClassName, "",
                                  WS_POPUP | WS_VISIBLE, area.left, area.top,
                                  area.right - area.left, area.bottom - area.top, NULL, NULL,
                                  moduleInstance, NULL);
    if (window) monitorWindows.push_back(window);
    return TRUE;
}

// Covers every monitor but the primary, where the saver window is. A
// monitor that cannot be covered stays as it is; the saver runs regardless.
void createMonitorWindows() {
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
    EnumDisplayMonitors(NULL, NULL, addMonitorWindow, 0);
}

void destroyMonitorWindows() {
    std::vector<HWND> windows;
    windows.swap(monitorWindows);
    for (HWND window : windows) DestroyWindow(window);
}

}  // namespace

int monitorWindowCount() { return int(monitorWindows.size()); }

HWND monitorWindow(int index) {
    return index >= 0 && index < int(monitorWindows.size()) ? monitorWindows[size_t(index)] : NULL;
}

LRESULT CALLBACK monitorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Input here is input on the saver window: a close request goes to it,
    // and through its password check.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        PostMessageA(saverWindow, WM_CLOSE, 0, 0);
        return 0;

    case WM_CLOSE:
        PostMessageA(saverWindow, WM_CLOSE, 0, 0);
        return 0;

    case WM_SYSCOMMAND:
        return 0;

    case WM_MOUSEMOVE: {
        RECT area = {0, 0, 0, 0};
        GetWindowRect(window, &area);
        int32_t x = area.left + int16_t(LOWORD(lParam));
        int32_t y = area.top + int16_t(HIWORD(lParam));
        return mouseMoved(window, uint32_t(x), uint32_t(y), wParam, lParam);
    }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int createSaverWindow(int preview) {
    WNDCLASSA windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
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
        windowX = 0;
        windowY = 0;
        style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        exStyle = 0;
    } else {
        windowX = 0;
        windowY = 0;
        HDC screen = GetDC(NULL);
        windowWidth = int16_t(GetDeviceCaps(screen, HORZRES));
        windowHeight = int16_t(GetDeviceCaps(screen, VERTRES));
        ReleaseDC(NULL, screen);
        style = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        exStyle = WS_EX_TOPMOST;
    }
    saverWindow = CreateWindowExA(exStyle, saverClassName, "Screen Saver", style, windowX,
                                  windowY, windowWidth, windowHeight,
                                  parentWindow, NULL, moduleInstance, NULL);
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
    switch (message) {
    case WM_CREATE:
        saverWindow = window;
        // The images' creation may fail (no memory for a screen this size):
        // the engine then draws nothing and never walks, so the window stays
        // black and input still closes it.
        saverEngine.framePresenter = presentToWindow;
        saverEngine.presentPixelLimit = windowsKeepTheirContents ? framePixelsPerPresent : 0;
        saverEngine.setUpAwaiting(windowWidth, windowHeight,
                                  previewMode() ? MazeView::preview : MazeView::fullScreen,
                                  saverSeed(), !saverFault("image"));
        // The maze is seeded on another thread: the window is there at once
        // and answers input while a huge maze is seeded.
        beginSeeding(saverEngine);
        // A test may ask for the timer to fail, as when the system has none
        // left: nothing animates, and input still closes the saver.
        timerId = saverFault("timer") ? 0u : uint32_t(SetTimer(window, 0, startTickClock(), NULL));
        if (!previewMode()) {
            savedCursorKnown = GetCursorPos(&savedCursorPos) != FALSE;
            ShowCursor(FALSE);
        }
        break;

    case WM_DESTROY:
        destroyMonitorWindows();
        KillTimer(window, timerId);
        ShowCursor(TRUE);
        endSeeding(saverEngine);
        saverEngine.releaseImages();
        PostQuitMessage(0);
        return 0;

    case WM_CLOSE:
        if (previewMode()) {
            DestroyWindow(window);
        } else if (checkPasswordBeforeClose(saverWindow) == 0) {
            DestroyWindow(window);
        } else {
            SetCursorPos(savedCursorPos.x, savedCursorPos.y);
            mouseMoveCount = 0;
        }
        return 0;

    // Nothing is erased: WM_PAINT paints every pixel of the area from the
    // frame, so an uncovered part never flashes black.
    case WM_ERASEBKGND:
        return 1;

    case WM_PAINT:
        paintFromFrame(window);
        return 0;

    // Another screen size or depth: all of the window is painted again.
    case WM_DISPLAYCHANGE:
        InvalidateRect(window, NULL, FALSE);
        break;

    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (previewMode()) break;
        PostMessageA(saverWindow, WM_CLOSE, 0, 0);
        return 0;

    case WM_SYSCOMMAND:
        return 0;

    case WM_TIMER:
        runDueTicks(window);
        break;

    case WM_MOUSEMOVE:
        if (previewMode()) break;
        return mouseMoved(window, LOWORD(lParam), HIWORD(lParam), wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
