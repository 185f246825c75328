// The Windows interface the host is written against: the system's own
// headers when building for Windows, our platform layer elsewhere.
#pragma once
#ifdef _WIN32
#include <windows.h>
#include <commctrl.h>
// Windows keep what they were shown (desktop composition keeps every
// window's picture; without it the uncovered part gets WM_PAINT, which the
// saver answers from its frame): each presentation sends only what changed.
inline bool windowsKeepTheirContents() { return true; }
#else
#include "platform/windows.h"
#endif
