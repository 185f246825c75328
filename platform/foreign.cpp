// Windows of this process that stand for a window of another program
// (platform/foreign.h).
#include "platform/foreign.h"

#include <strings.h>

#include "platform/internal.h"

// Checks run in order. First the class: the match is case-insensitive, the last matching entry
// wins, and a null name matches none. Then the backend must be a display one, and headless counts.
// Last, the foreign handle must be non-null and not already a live window of this process.
AttachResult AttachToForeignWindow(LPCSTR className, HWND foreign, HWND* window) {
    *window = nullptr;
    const RegisteredClass* windowClass = nullptr;
    for (const RegisteredClass& entry : platform.classes)
        if (className && strcasecmp(entry.name.c_str(), className) == 0) windowClass = &entry;
    if (!windowClass) return attachNoWindow;
    const PlatformBackend& backend = platformBackend();
    if (&backend == &noDisplayBackend) return attachNoDisplay;
    if (!foreign || findLiveWindow(foreign)) return attachNoWindow;

    PlatformWindow* record = new PlatformWindow();
    // The handle is the record's own address.
    record->handle = reinterpret_cast<HWND>(record);
    record->className = windowClass->name;
    record->proc = windowClass->fields.lpfnWndProc;
    record->background = windowClass->fields.hbrBackground;
    record->style = WS_VISIBLE;
    record->visible = true;
    record->parent = foreign;
    record->alive = true;
    record->attached = true;
    // The backend sets the size and native data; on failure the record never joins the list.
    if (!backend.attachWindow(record, foreign)) {
        delete record;
        return attachNoWindow;
    }
    platform.windows.push_back(record);
    int live = 0;
    for (PlatformWindow* each : platform.windows) live += each->alive;
    platformSetLiveWindows(live);
    // A WM_CREATE result of -1 destroys the window and reports no window. The procedure may also
    // destroy the window itself, which the alive check below catches.
    if (record->proc(record->handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(record->handle);
        return attachNoWindow;
    }
    if (!record->alive) return attachNoWindow;
    *window = record->handle;
    return attachOk;
}

HWND GetRootWindowHandle() { return platformBackend().rootWindow(); }

void platformForeignResized(PlatformWindow* window, int width, int height) {
    // An unchanged size queues nothing. A size of 1024 by 768 gives lParam 0x03000400.
    if (width == window->width && height == window->height) return;
    window->width = width;
    window->height = height;
    queueMessage(window->handle, WM_SIZE, 0,
                 LPARAM(uint32_t(width & 0xFFFF) | (uint32_t(height & 0xFFFF) << 16)));
}
