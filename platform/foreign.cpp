// Windows of this process that stand for a window of another program
// (platform/foreign.h).
#include "platform/foreign.h"

#include <strings.h>

#include "platform/internal.h"

AttachResult AttachToForeignWindow(LPCSTR className, HWND foreign, HWND* window) {
    *window = nullptr;
    const RegisteredClass* windowClass = nullptr;
    for (const RegisteredClass& entry : platform.classes)
        if (className && strcasecmp(entry.name.c_str(), className) == 0) windowClass = &entry;
    if (!windowClass) return attachNoWindow;
    PlatformBackend backend = platformBackend();
    if (backend != backendX11 && backend != backendHeadless) return attachNoDisplay;
    if (!foreign || findLiveWindow(foreign)) return attachNoWindow;

    PlatformWindow* record = new PlatformWindow();
    record->handle = reinterpret_cast<HWND>(record);
    record->className = windowClass->name;
    record->proc = windowClass->fields.lpfnWndProc;
    record->background = windowClass->fields.hbrBackground;
    record->style = WS_VISIBLE;
    record->parent = foreign;
    record->alive = true;
    record->attached = true;
    bool ready = false;
    if (backend == backendX11) {
        ready = x11AttachWindow(record, foreign);
    } else {
        RECT rect;
        ready = headlessForeignRect(foreign, &rect);
        if (ready) {
            record->width = rect.right - rect.left;
            record->height = rect.bottom - rect.top;
            record->shown.assign(size_t(record->width) * size_t(record->height) * 3u, 0);
        }
    }
    if (!ready) {
        delete record;
        return attachNoWindow;
    }
    platform.windows.push_back(record);
    int live = 0;
    for (PlatformWindow* each : platform.windows) live += each->alive;
    platformSetLiveWindows(live);
    if (record->proc(record->handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(record->handle);
        return attachNoWindow;
    }
    if (!record->alive) return attachNoWindow;
    *window = record->handle;
    return attachOk;
}

HWND GetRootWindowHandle() {
    if (platformBackend() != backendX11) return nullptr;
    return x11RootHandle();
}

void platformForeignResized(PlatformWindow* window, int width, int height) {
    if (width == window->width && height == window->height) return;
    window->width = width;
    window->height = height;
    if (platform.backend == backendHeadless)
        window->shown.assign(size_t(width) * size_t(height) * 3u, 0);
    queueMessage(window->handle, WM_SIZE, 0,
                 LPARAM(uint32_t(width & 0xFFFF) | (uint32_t(height & 0xFFFF) << 16)));
}
