// The saver window: its class, creation, ticks, input that ends a full-screen
// run, closing and teardown.
#include "host/saver.h"
#include "maze/maze.h"
#include "maze/present.h"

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

namespace {

// The engine presents through these; they hand its frame to the platform.
int presentStretchMode(MazeDevice device, int mode) {
    return SetStretchBltMode(static_cast<HDC>(device), mode);
}

int presentBits(MazeDevice device, int xDest, int yDest, uint32_t width, uint32_t height,
                int xSrc, int ySrc, uint32_t startScan, uint32_t scanLines, const void* bits,
                const FrameBitmapHeader* header, uint32_t colorUse) {
    return SetDIBitsToDevice(static_cast<HDC>(device), xDest, yDest, width, height, xSrc, ySrc,
                             startScan, scanLines, bits,
                             reinterpret_cast<const BITMAPINFO*>(header), colorUse);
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
    framePresenter.setStretchBltMode = presentStretchMode;
    framePresenter.setDIBitsToDevice = presentBits;
#ifndef _WIN32
    // Our windows keep what they were shown, so each tick sends only what
    // changed; an erased window gets the whole frame again (below).
    presentDamageOnly = true;
#endif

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
        mazeState.screenWidth = int16_t(parentRect.right - parentRect.left);
        mazeState.screenHeight = int16_t(parentRect.bottom - parentRect.top);
        windowX = 0;
        windowY = 0;
        style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        exStyle = 0;
    } else {
        windowX = 0;
        windowY = 0;
        HDC screen = GetDC(NULL);
        mazeState.screenWidth = int16_t(GetDeviceCaps(screen, HORZRES));
        mazeState.screenHeight = int16_t(GetDeviceCaps(screen, VERTRES));
        ReleaseDC(NULL, screen);
        style = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        exStyle = WS_EX_TOPMOST;
    }
    saverWindow = CreateWindowExA(exStyle, saverClassName, "Screen Saver", style, windowX,
                                  windowY, mazeState.screenWidth, mazeState.screenHeight,
                                  parentWindow, NULL, moduleInstance, NULL);
    return saverWindow == NULL ? 1 : 0;
}

LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        saverWindow = window;
        seedRandom();
        // Creation may fail (no memory for a screen this size): the engine
        // then draws nothing and never walks, so the window stays black and
        // input still closes it.
        if (!saverFault("image")) {
            frameImage.create(mazeState.screenWidth, mazeState.screenHeight, 24);
            trailImage.create(mazeState.screenWidth, mazeState.screenHeight, 24);
        }
        startMaze(&frameImage);
        timerId = uint32_t(SetTimer(window, 0, 5, NULL));
        if (!previewMode()) {
            GetCursorPos(&savedCursorPos);
            ShowCursor(FALSE);
        }
        break;

    case WM_DESTROY:
        KillTimer(window, timerId);
        ShowCursor(TRUE);
        frameImage.release();
        trailImage.release();
        pathMask.release();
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
        damageWholeFrame();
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
        mazeTick(dc);
        ReleaseDC(saverWindow, dc);
        break;
    }

    case WM_MOUSEMOVE:
        if (previewMode()) break;
        return mouseMoved(window, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
