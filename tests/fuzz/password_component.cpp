// PASSWORD.CPL for the password fuzz target, built as a real shared library
// (with the export, or without it when WITHOUT_EXPORTS is defined). The
// export has exactly the type the saver calls it through, so the call is
// also clean under clang's function-type check. Its answer comes from
// fuzzPasswordDialog in the program that loaded it.
#include <dlfcn.h>

#include <cstring>

#include "platform/windows.h"

extern "C" {

#ifndef WITHOUT_EXPORTS
BOOL WINAPI VerifyScreenSavePwd(HWND window) {
    void* symbol = dlsym(RTLD_DEFAULT, "fuzzPasswordDialog");
    BOOL (*dialog)(HWND) = nullptr;
    memcpy(&dialog, &symbol, sizeof dialog);
    return dialog ? dialog(window) : 0;
}
#endif

// Present in both builds, so that the library without the export still has
// a symbol of its own.
int fuzzComponentBuild() { return 1; }
}
