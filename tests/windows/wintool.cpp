// Looks at the windows of a running Wine session for the end-to-end runs.
//
//   wintool.exe saver              0 when a top-level ZORV.qhx window exists, 1 if not
//   wintool.exe messagebox <secs>  waits for a message box, prints its caption and
//                                  texts as UTF-8 ("caption ...", "text ..."),
//                                  presses its OK button; 1 when none came in time
//   wintool.exe monitors           one line per monitor, as the system lists them:
//                                  "WxH+X+Y" and " primary" for the primary
//   wintool.exe windows            the visible top-level windows of the saver's two
//                                  classes, one line each: "WxH+X+Y class" (sorted
//                                  by the caller)
//   wintool.exe dpi                "aware 1" when this process is DPI-aware, then
//                                  the screen's logical pixels per inch
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    if (length <= 1) return std::string();
    std::string out(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], length, NULL, NULL);
    out.resize(size_t(length - 1));
    return out;
}

BOOL CALLBACK printStatic(HWND child, LPARAM) {
    wchar_t className[32], text[512];
    GetClassNameW(child, className, 32);
    if (lstrcmpiW(className, L"Static") == 0 && GetWindowTextW(child, text, 512) > 0)
        printf("text %s\n", utf8(text).c_str());
    return TRUE;
}

int messageBox(int seconds) {
    for (int waited = 0; waited < seconds * 10; ++waited) {
        HWND box = FindWindowW(L"#32770", NULL);
        if (box) {
            Sleep(200);  // let the box finish laying out its texts
            wchar_t caption[256];
            GetWindowTextW(box, caption, 256);
            printf("caption %s\n", utf8(caption).c_str());
            EnumChildWindows(box, printStatic, 0);
            fflush(stdout);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return 0;
        }
        Sleep(100);
    }
    fprintf(stderr, "wintool: no message box within %d s\n", seconds);
    return 1;
}

BOOL CALLBACK printMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
    MONITORINFO info;
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info)) return TRUE;
    const RECT& r = info.rcMonitor;
    printf("%ldx%ld%+ld%+ld%s\n", r.right - r.left, r.bottom - r.top, r.left, r.top,
           (info.dwFlags & MONITORINFOF_PRIMARY) ? " primary" : "");
    return TRUE;
}

BOOL CALLBACK printSaverWindow(HWND window, LPARAM) {
    char className[64];
    if (!IsWindowVisible(window) || !GetClassNameA(window, className, sizeof className))
        return TRUE;
    if (strcmp(className, "ZORV.qhx") != 0 && strcmp(className, "ZORV.qhx.monitor") != 0)
        return TRUE;
    RECT r;
    GetWindowRect(window, &r);
    printf("%ldx%ld%+ld%+ld %s\n", r.right - r.left, r.bottom - r.top, r.left, r.top, className);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "saver") == 0) return FindWindowA("ZORV.qhx", NULL) ? 0 : 1;
    if (argc == 3 && strcmp(argv[1], "messagebox") == 0 && atoi(argv[2]) > 0) return messageBox(atoi(argv[2]));
    if (argc == 2 && strcmp(argv[1], "monitors") == 0)
        return EnumDisplayMonitors(NULL, NULL, printMonitor, 0) ? 0 : 1;
    if (argc == 2 && strcmp(argv[1], "windows") == 0)
        return EnumWindows(printSaverWindow, 0) ? 0 : 1;
    if (argc == 2 && strcmp(argv[1], "dpi") == 0) {
        HDC screen = GetDC(NULL);
        printf("aware %d\n%d\n", IsProcessDPIAware() ? 1 : 0, GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(NULL, screen);
        return 0;
    }
    fprintf(stderr, "usage: wintool.exe saver | messagebox <seconds> | monitors | windows | dpi\n");
    return 2;
}
