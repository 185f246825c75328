// The Windows interface the host is written against: the system's own
// headers when building for Windows, our platform layer elsewhere.
#pragma once
#ifdef _WIN32
#include <windows.h>
#include <commctrl.h>
// The saver repaints the whole window on every tick, as on any Windows
// display, whatever the window kept.
inline bool windowsKeepTheirContents() { return false; }
#else
#include "platform/windows.h"
#endif
