#include "platform/internal.h"
bool x11Open() { return false; }
bool x11CreateWindow(PlatformWindow*) { return false; }
void x11DestroyWindow(PlatformWindow*) {}
bool x11ForeignRect(HWND, RECT*) { return false; }
HWND x11FindTopLevel(const char*) { return nullptr; }
HWND x11Foreground() { return nullptr; }
bool x11GetCursor(POINT*) { return false; }
bool x11SetCursor(int, int) { return false; }
void x11SetCursorVisible(bool) {}
void x11ScreenSize(int* w, int* h) { *w = *h = 0; }
void x11Present(PlatformWindow*, const DibCopy&) {}
void x11Fill(PlatformWindow*, const RECT&, int, int, int) {}
void x11WaitEvents(int) {}
