// The saver window: its class, creation, ticks, input that ends a full-screen
// run, closing and teardown.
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

MazeEngine saverEngine;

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

// The window's size, taken before the window exists.
int16_t windowWidth;
int16_t windowHeight;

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

bool previewMode() { return saverMode == 1; }

LRESULT mouseMoved(HWND window, WPARAM wParam, LPARAM lParam) {
    mouseMoveCount = uint16_t(mouseMoveCount + 1);
    if (mouseMoveCount <= 6) return DefWindowProcA(window, WM_MOUSEMOVE, wParam, lParam);
    uint32_t x = LOWORD(lParam);
    uint32_t y = HIWORD(lParam);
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

}  // namespace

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
    return saverWindow == NULL ? 1 : 0;
}

LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        saverWindow = window;
        // The images' creation may fail (no memory for a screen this size):
        // the engine then draws nothing and never walks, so the window stays
        // black and input still closes it.
        saverEngine.framePresenter = presentToWindow;
        saverEngine.setUp(windowWidth, windowHeight,
                          previewMode() ? MazeView::preview : MazeView::fullScreen, clockSeed(),
                          !saverFault("image"));
        timerId = uint32_t(SetTimer(window, 0, 5, NULL));
        if (!previewMode()) {
            GetCursorPos(&savedCursorPos);
            ShowCursor(FALSE);
        }
        break;

    case WM_DESTROY:
        KillTimer(window, timerId);
        ShowCursor(TRUE);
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

    case WM_ERASEBKGND: {
        HDC dc = GetDC(window);
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(window, dc);
        saverEngine.damageWholeFrame();
        break;
    }

    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (previewMode()) break;
        PostMessageA(saverWindow, WM_CLOSE, 0, 0);
        return 0;

    case WM_SYSCOMMAND:
        return 0;

    case WM_TIMER: {
        HDC dc = GetDC(saverWindow);
        saverEngine.mazeTick(dc);
        ReleaseDC(saverWindow, dc);
        break;
    }

    case WM_MOUSEMOVE:
        if (previewMode()) break;
        return mouseMoved(window, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
