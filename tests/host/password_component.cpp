// Stand-in for the platform's password components, built as real shared
// libraries named PASSWORD.CPL and MPR.DLL: on Linux for the host tests, the
// end-to-end runs and the password fuzz target, and with the cross compiler
// for the host tests under Wine. Built once with the exports the saver looks
// for, and once (WITHOUT_EXPORTS) without them.
//
// What the dialogs do is asked of the program that loaded the library: a
// program that defines testPasswordDialog (and testChangePassword) sees each
// call with its window, can act while the "dialog" is open, and gives the
// answer. A program without them (the saver itself, in the end-to-end runs)
// gets its answer from the environment variable MAZESAVER_TEST_CPL_ANSWER
// (default 0, refused), and each call is recorded as a line in the file
// MAZESAVER_TEST_CPL_LOG when that is set.
//
// The exports have exactly the types the saver calls them through, so the
// calls are also clean under clang's function-type check.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/winapi.h"

#ifdef _WIN32
// Exported undecorated (the library is linked with --kill-at), as the saver
// looks them up by their plain names.
#define COMPONENT_EXPORT __declspec(dllexport)
#define HOOK_CALL __cdecl
#else
#include <dlfcn.h>
#define COMPONENT_EXPORT
#define HOOK_CALL
#endif

#ifndef WITHOUT_EXPORTS
namespace {

// A function of the program that loaded this library, or null.
template <typename Function>
Function findInProgram(const char* name) {
#ifdef _WIN32
    FARPROC symbol = GetProcAddress(GetModuleHandleA(NULL), name);
#else
    void* symbol = dlsym(RTLD_DEFAULT, name);
#endif
    Function function = nullptr;
    memcpy(&function, &symbol, sizeof function);
    return function;
}

// An environment variable as the process sees it now (on Windows the C
// runtime's copy misses later changes, so the system is asked).
bool readSetting(const char* name, char* value, size_t size) {
#ifdef _WIN32
    DWORD length = GetEnvironmentVariableA(name, value, DWORD(size));
    return length > 0 && length < size;
#else
    const char* found = getenv(name);
    if (!found) return false;
    snprintf(value, size, "%s", found);
    return true;
#endif
}

}  // namespace
#endif

extern "C" {

#ifndef WITHOUT_EXPORTS
COMPONENT_EXPORT BOOL WINAPI VerifyScreenSavePwd(HWND window) {
    typedef BOOL(HOOK_CALL * Dialog)(HWND);
    if (Dialog dialog = findInProgram<Dialog>("testPasswordDialog")) return dialog(window);
    char log[1024];
    if (readSetting("MAZESAVER_TEST_CPL_LOG", log, sizeof log)) {
        if (FILE* file = fopen(log, "a")) {
            fputs("VerifyScreenSavePwd\n", file);
            fclose(file);
        }
    }
    char answer[16];
    return readSetting("MAZESAVER_TEST_CPL_ANSWER", answer, sizeof answer) ? atoi(answer) : 0;
}

COMPONENT_EXPORT DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND window, DWORD reserved1,
                                                 LPVOID reserved2) {
    typedef DWORD(HOOK_CALL * Change)(LPCSTR, HWND, DWORD, LPVOID);
    if (Change change = findInProgram<Change>("testChangePassword"))
        return change(provider, window, reserved1, reserved2);
    return 0;
}
#endif

// Present in every build, so that a library without the exports above still
// has an export of its own.
COMPONENT_EXPORT int WINAPI testComponentBuild(void) { return 1; }
}
