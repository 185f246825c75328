// A password component for the tests, built twice as a real PASSWORD.CPL:
// with the export VerifyScreenSavePwd, and (WITHOUT_EXPORTS) without it.
//
// VerifyScreenSavePwd first tells the program that loaded it, through that
// program's export testPasswordDialog when it has one, so that a test sees
// the call and its window and can act while the "dialog" is open. Its answer
// comes from the environment variable MAZESAVER_TEST_CPL_ANSWER (default 0,
// refused).
#include <windows.h>

#include <cstdlib>

extern "C" {

#ifndef WITHOUT_EXPORTS
// Exported undecorated (the DLL is linked with --kill-at), as the saver looks
// it up by its plain name.
__declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND window) {
    typedef void(__cdecl * Dialog)(HWND);
    FARPROC found = GetProcAddress(GetModuleHandleA(NULL), "testPasswordDialog");
    if (found) reinterpret_cast<Dialog>(reinterpret_cast<void (*)(void)>(found))(window);
    char answer[16] = "";
    if (GetEnvironmentVariableA("MAZESAVER_TEST_CPL_ANSWER", answer, sizeof answer) == 0) return 0;
    return atoi(answer);
}
#endif

// Present in both builds, so that the one without the export above is still
// a loadable library with an export table.
__declspec(dllexport) int WINAPI testComponentBuild(void) { return 1; }
}
