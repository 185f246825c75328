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
//                                  the screen's logical pixels per inch, then
//                                  "awareness N" of this thread (as saverdpi)
//   wintool.exe saverdpi           the DPI awareness the saver window was made with
//                                  (0 unaware, 1 system, 2 per monitor) and its
//                                  rectangle "WxH+X+Y"; 1 when there is no saver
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
    if (argc == 2 && strcmp(argv[1], "saverdpi") == 0) {
        HWND saver = FindWindowA("ZORV.qhx", NULL);
        if (!saver) return 1;
        // Looked up at run time: older import libraries lack them.
        typedef HANDLE(WINAPI * ContextOf)(HWND);
        typedef int(WINAPI * AwarenessOf)(HANDLE);
        HMODULE user = GetModuleHandleA("user32.dll");
        ContextOf contextOf = reinterpret_cast<ContextOf>(reinterpret_cast<void (*)()>(
            GetProcAddress(user, "GetWindowDpiAwarenessContext")));
        AwarenessOf awarenessOf = reinterpret_cast<AwarenessOf>(reinterpret_cast<void (*)()>(
            GetProcAddress(user, "GetAwarenessFromDpiAwarenessContext")));
        if (!contextOf || !awarenessOf) return 2;
        RECT r;
        GetWindowRect(saver, &r);
        printf("awareness %d\n%ldx%ld%+ld%+ld\n", awarenessOf(contextOf(saver)),
               r.right - r.left, r.bottom - r.top, r.left, r.top);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "dpi") == 0) {
        HDC screen = GetDC(NULL);
        typedef HANDLE(WINAPI * ThreadContext)();
        typedef int(WINAPI * AwarenessOf)(HANDLE);
        HMODULE user = GetModuleHandleA("user32.dll");
        ThreadContext threadContext = reinterpret_cast<ThreadContext>(reinterpret_cast<void (*)()>(
            GetProcAddress(user, "GetThreadDpiAwarenessContext")));
        AwarenessOf awarenessOf = reinterpret_cast<AwarenessOf>(reinterpret_cast<void (*)()>(
            GetProcAddress(user, "GetAwarenessFromDpiAwarenessContext")));
        printf("aware %d\n%d\nawareness %d\n", IsProcessDPIAware() ? 1 : 0,
               GetDeviceCaps(screen, LOGPIXELSX),
               threadContext && awarenessOf ? awarenessOf(threadContext()) : -1);
        ReleaseDC(NULL, screen);
        return 0;
    }
    fprintf(stderr, "usage: wintool.exe saver | messagebox <seconds> | monitors | windows | dpi\n");
    return 2;
}
