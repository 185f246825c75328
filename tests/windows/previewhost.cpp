// Stands in for the Display control panel's preview: creates a borderless
// window, starts the saver with "/p <window handle>" as the control panel
// does, lets it run, then closes the window and waits for the saver to end.
//
//   previewhost.exe <saver.scr> <width> <height> <seconds>
//
// Prints "window <x> <y> <width> <height>" (screen rectangle, so that the
// caller can look at the pixels), then "child <class> <width> <height>" for
// the saver's child window, then "exit <code>" for the saver's exit code.
// Returns 0 when a child of class ZORV.qhx filled the window and the saver
// ended with 0 after the window went; 1 otherwise; 2 for bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void pump(DWORD milliseconds) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        MSG message;
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || atoi(argv[2]) <= 0 || atoi(argv[3]) <= 0 || atoi(argv[4]) <= 0) {
        fprintf(stderr, "usage: previewhost.exe <saver.scr> <width> <height> <seconds>\n");
        return 2;
    }
    const int width = atoi(argv[2]), height = atoi(argv[3]);
    HINSTANCE instance = GetModuleHandleA(NULL);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = hostProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = HBRUSH(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = "PreviewHost";
    if (!RegisterClassA(&windowClass)) return 1;
    HWND host = CreateWindowExA(0, "PreviewHost", "Preview host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 30, width,
                                height, NULL, NULL, instance, NULL);
    if (!host) {
        fprintf(stderr, "previewhost: cannot create the window\n");
        return 1;
    }
    pump(200);
    RECT outer;
    GetWindowRect(host, &outer);
    printf("window %ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top);
    fflush(stdout);

    char commandLine[MAX_PATH + 64];
    snprintf(commandLine, sizeof commandLine, "\"%s\" /p %lu", argv[1], (unsigned long)(uintptr_t)host);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        fprintf(stderr, "previewhost: cannot start %s\n", argv[1]);
        return 1;
    }
    pump(DWORD(atoi(argv[4])) * 1000);

    int ok = 1;
    HWND child = GetWindow(host, GW_CHILD);
    char className[64] = "";
    RECT childRect = {};
    if (child) {
        GetClassNameA(child, className, sizeof className);
        GetWindowRect(child, &childRect);
    }
    printf("child %s %ld %ld\n", child ? className : "none", childRect.right - childRect.left,
           childRect.bottom - childRect.top);
    if (!child || strcmp(className, "ZORV.qhx") != 0 || childRect.right - childRect.left != width ||
        childRect.bottom - childRect.top != height)
        ok = 0;

    // Closing the control panel's window takes the preview with it.
    DestroyWindow(host);
    pump(100);
    DWORD waited = WaitForSingleObject(process.hProcess, 10000);
    DWORD code = 259;
    GetExitCodeProcess(process.hProcess, &code);
    printf("exit %lu\n", waited == WAIT_OBJECT_0 ? (unsigned long)code : 259ul);
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        ok = 0;
    } else if (code != 0) {
        ok = 0;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ok ? 0 : 1;
}
