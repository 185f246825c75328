// Whether a full-screen saver may close: the desktop's screen-saver password
// flag, and the platform's password component when it is set.
#include "host/session.h"

namespace {

typedef BOOL(WINAPI* VerifyScreenSavePwdProc)(HWND window);

int refuse(int32_t* depth, bool showFailure) {
    if (showFailure) saverMessageBox(cannotVerifyText, settingErrorCaption, MB_OK);
    --*depth;
    return 1;
}

}  // namespace

int SaverSession::checkPasswordBeforeClose(HWND window) {
    if (passwordCheckDepth++ != 0) return refuse(&passwordCheckDepth, false);

    HKEY key;
    DWORD disposition;
    char noClass[] = "";
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\desktop", 0, noClass, 0,
                        KEY_ALL_ACCESS, NULL, &key, &disposition) != ERROR_SUCCESS)
        return refuse(&passwordCheckDepth, true);

    // Bytes a shorter value leaves unfilled stay zero.
    BYTE value[4] = {0, 0, 0, 0};
    DWORD size = sizeof value;
    LONG read = RegQueryValueExA(key, "ScreenSaveUsePassword", NULL, NULL, value, &size);
    RegCloseKey(key);
    // A value too long for the buffer exists, so a password is in use, and
    // so may one that exists but cannot be read: only a value that is not
    // there at all lets the saver close unasked.
    if (read == ERROR_FILE_NOT_FOUND) {
        --passwordCheckDepth;
        return 0;
    }
    if (read == ERROR_SUCCESS && (value[0] | value[1] | value[2] | value[3]) == 0) {
        --passwordCheckDepth;
        return 0;
    }

    HMODULE library = LoadLibraryA("PASSWORD.CPL");
    if (!library) return refuse(&passwordCheckDepth, true);
    FARPROC procedure = GetProcAddress(library, "VerifyScreenSavePwd");
    if (!procedure) {
        saverMessageBox(cannotVerifyText, settingErrorCaption, MB_OK);
        FreeLibrary(library);
        return refuse(&passwordCheckDepth, false);
    }
    VerifyScreenSavePwdProc verify = reinterpret_cast<VerifyScreenSavePwdProc>(
        reinterpret_cast<void (*)(void)>(procedure));
    BOOL accepted = verify(window);
    FreeLibrary(library);
    --passwordCheckDepth;
    return accepted == 0 ? 1 : 0;
}
