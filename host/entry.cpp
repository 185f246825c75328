// Program entry: single-instance rule, the screen-saver switch and the four
// modes.
#include <cstring>

#include "host/saver.h"
#include "maze/maze.h"

namespace {

// "ウィンドウが作成できません" / "初期化エラー"
const char windowFailText[] =
    "\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x82\xaa\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc"
    "\x82\xb9\x82\xf1";
const char initErrorCaption[] = "\x8f\x89\x8a\xfa\x89\xbb\x83\x47\x83\x89\x81\x5b";
// "MPR.DLLが見つかりません"
const char mprMissingText[] =
    "MPR.DLL\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1";

typedef DWORD(WINAPI* PwdChangePasswordProc)(LPCSTR provider, HWND parent, DWORD reserved1,
                                              LPVOID reserved2);

void changePassword() {
    HMODULE library = LoadLibraryA("MPR.DLL");
    if (!library) {
        saverMessageBox(mprMissingText, "ZORV", MB_OK);
        return;
    }
    FARPROC procedure = GetProcAddress(library, "PwdChangePasswordA");
    if (procedure) {
        PwdChangePasswordProc change = reinterpret_cast<PwdChangePasswordProc>(
            reinterpret_cast<void (*)(void)>(procedure));
        change("SCRSAVE", parentWindow, 0, 0);
    }
    FreeLibrary(library);
}

}  // namespace

const SwitchEntry switchTable[16] = {
    {"-c", 0}, {"-C", 0}, {"/c", 0}, {"/C", 0}, {"-p", 1}, {"-P", 1}, {"/p", 1}, {"/P", 1},
    {"-s", 2}, {"-S", 2}, {"/s", 2}, {"/S", 2}, {"-a", 3}, {"-A", 3}, {"/a", 3}, {"/A", 3},
};

int32_t readWindowNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Accumulated toward the sign, stopping at the limit, so nothing
    // overflows however many digits follow.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > limit) value = limit;
    }
    return negative ? int32_t(-value) : int32_t(value);
}

int parseCommandLine(const char* text, HWND* parent, int16_t* mode) {
    *parent = NULL;
    if (lstrlenA(text) == 0) {
        *mode = 0;
        return 0;
    }
    const SwitchEntry* found = NULL;
    const char* match = NULL;
    for (const SwitchEntry& entry : switchTable) {
        match = strstr(text, entry.text);
        if (match) {
            found = &entry;
            break;
        }
    }
    if (!found) return 1;
    *mode = found->mode;
    *parent = reinterpret_cast<HWND>(static_cast<LONG_PTR>(readWindowNumber(match + 2)));
    if (*parent == NULL) *parent = GetForegroundWindow();
    return 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    moduleInstance = instance;
    if (FindWindowA(saverClassName, NULL)) return 0;
    if (parseCommandLine(commandLine, &parentWindow, &saverMode) == 1) return 0;
    switch (saverMode) {
    case modeConfigure:
        InitCommonControls();
        return 0;
    case modePreview:
    case modeFullScreen:
        if (createSaverWindow(saverMode == modePreview ? 1 : 0) != 0) {
            saverMessageBox(windowFailText, initErrorCaption, MB_OK | MB_SETFOREGROUND);
            return 0;
        }
        break;
    case modeChangePassword:
        changePassword();
        return 0;
    default:
        return 0;
    }
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return int(message.wParam);
}
