/*
 * Helpers behind the saver window tests, shared through globals and the SaverTest fixture. The
 * test PASSWORD.CPL calls back into testPasswordDialog, which records the call in passwordDialog
 * and returns the answer a test set; the registry flag and SetDllDirectoryA decide whether and
 * which component is loaded. Queue helpers take WM_CLOSE and WM_QUIT off this thread's queue, and
 * MessageBoxWatcher reads and dismisses message boxes from a second thread. SetUp resets the
 * record, the flag and the DLL directory before each test, and TearDown destroys any windows,
 * drains the queue, unregisters the saver class and restores them.
 */
#include "host_support.h"

#include "maze/maze.h"

PasswordDialogRecord passwordDialog;

const wchar_t cannotVerifyWide[] = L"パスワードを確認できません";
const wchar_t settingErrorCaptionWide[] = L"設定値取得エラー";

// Called by the test PASSWORD.CPL from inside VerifyScreenSavePwd; it finds
// this function in the program's export table, and answers what it returns.
extern "C" __declspec(dllexport) BOOL __cdecl testPasswordDialog(HWND window) {
    ++passwordDialog.calls;
    passwordDialog.window = window;
    // The hook runs while the component's call is still open, so a test can act re-entrantly; the
    // answer is read only after it returns.
    if (passwordDialog.during) passwordDialog.during();
    return passwordDialog.answer;
}

namespace {

const char desktopKey[] = "Control Panel\\desktop";
const char passwordValue[] = "ScreenSaveUsePassword";

// A build path as Wine sees it: drive Z: is the root of the file system.
std::string windowsPath(const char* path) {
    // For example /build/cpl becomes Z:\build\cpl.
    std::string out = "Z:";
    for (const char* p = path; *p; ++p) out += *p == '/' ? '\\' : *p;
    return out;
}

}  // namespace

void setPasswordValue(DWORD type, const std::vector<BYTE>& bytes) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, desktopKey, 0, NULL, 0,
                                             KEY_ALL_ACCESS, NULL, &key, NULL));
    BYTE none = 0;
    // An empty vector passes a pointer to one zero byte with length 0, so an empty value can be
    // written without using data() of an empty vector.
    LONG written = RegSetValueExA(key, passwordValue, 0, type, bytes.empty() ? &none : bytes.data(),
                                  DWORD(bytes.size()));
    // The key is closed before the assertion, because a failed ASSERT returns from this function
    // at once.
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, written);
}

void removePasswordValue() {
    HKEY key;
    // No key means there is no value to remove.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, desktopKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, passwordValue);
    RegCloseKey(key);
}

void useComponents(Components components) {
    switch (components) {
    case Components::absent:
        // NULL restores the default DLL search order, so neither component folder is searched.
        ASSERT_TRUE(SetDllDirectoryA(NULL));
        break;
    case Components::withExport:
        ASSERT_TRUE(SetDllDirectoryA(windowsPath(COMPONENTS_DIR).c_str()));
        break;
    case Components::withoutExport:
        ASSERT_TRUE(SetDllDirectoryA(windowsPath(COMPONENTS_NOEXPORTS_DIR).c_str()));
        break;
    }
}

// Any nonzero answer is stored as 1.
void setComponentAnswer(int answer) { passwordDialog.answer = answer ? 1 : 0; }

namespace {

// Wine hands out a pending WM_QUIT whatever the filter asks for, so one
// taken by mistake is put back.
int takeCloses(HWND window, bool dispatch) {
    int count = 0;
    MSG message;
    while (PeekMessageA(&message, window, WM_CLOSE, WM_CLOSE, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(int(message.wParam));
            break;
        }
        // Only WM_CLOSE is counted; WM_QUIT was put back above and the loop stopped, since peeking
        // again would hand it out once more.
        if (message.message != WM_CLOSE) continue;
        ++count;
        if (dispatch) DispatchMessageA(&message);
    }
    return count;
}

}  // namespace

int takePostedCloses(HWND window) { return takeCloses(window, false); }

int dispatchPostedCloses(HWND window) { return takeCloses(window, true); }

bool quitPosted(int* code) {
    MSG message;
    if (!PeekMessageA(&message, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
    if (code) *code = int(message.wParam);
    return true;
}

bool cursorShowing() {
    CURSORINFO info;
    info.cbSize = sizeof info;
    // GetCursorInfo needs cbSize set before the call.
    return GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING) != 0;
}

// The thread member is declared last, so stop and seen are already built when watch starts.
MessageBoxWatcher::MessageBoxWatcher() : thread([this] { watch(); }) {}

MessageBoxWatcher::~MessageBoxWatcher() {
    // Covers a watcher whose finish was never reached, such as after a failed assertion.
    stop = true;
    if (thread.joinable()) thread.join();
}

std::vector<SeenMessageBox> MessageBoxWatcher::finish() {
    stop = true;
    // Joining first means seen is no longer written by the watcher when it is copied out.
    if (thread.joinable()) thread.join();
    return seen;
}

namespace {

BOOL CALLBACK findBox(HWND window, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t className[16];
    if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
        GetClassNameW(window, className, 16) && lstrcmpW(className, L"#32770") == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK readControl(HWND control, LPARAM into) {
    SeenMessageBox& box = *reinterpret_cast<SeenMessageBox*>(into);
    wchar_t className[32], text[512];
    GetClassNameW(control, className, 32);
    if (lstrcmpiW(className, L"Static") == 0 && GetWindowTextW(control, text, 512) > 0)
        box.texts.push_back(text);
    if (lstrcmpiW(className, L"Button") == 0 && IsWindowVisible(control))
        box.visibleButtons.push_back(GetDlgCtrlID(control));
    return TRUE;
}

}  // namespace

void MessageBoxWatcher::watch() {
    while (!stop) {
        HWND box = NULL;
        EnumWindows(findBox, reinterpret_cast<LPARAM>(&box));
        if (!box) {
            Sleep(20);
            continue;
        }
        Sleep(100);  // let the box finish laying out its controls
        SeenMessageBox read;
        wchar_t caption[256] = L"";
        GetWindowTextW(box, caption, 256);
        read.caption = caption;
        EnumChildWindows(box, readControl, reinterpret_cast<LPARAM>(&read));
        seen.push_back(read);
        // Posting rather than sending keeps the watcher from blocking on the test's thread.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        // Until that box is gone, so that it is not read twice.
        for (int i = 0; i < 500 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(10);
    }
}

void SaverTest::SetUp() {
    session.moduleInstance = GetModuleHandleA(NULL);
    passwordDialog = PasswordDialogRecord();
    removePasswordValue();
    useComponents(Components::absent);
}

void SaverTest::TearDown() {
    if (session.saverWindow && IsWindow(session.saverWindow)) DestroyWindow(session.saverWindow);
    if (previewParent) DestroyWindow(previewParent);
    MSG message;
    // Everything but WM_QUIT is dispatched, so messages from the destruction are handled and no
    // quit carries over to the next test.
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
        if (message.message != WM_QUIT) DispatchMessageA(&message);
    }
    UnregisterClassA(saverClassName, session.moduleInstance);
    removePasswordValue();
    SetDllDirectoryA(NULL);
}

HWND SaverTest::startFullScreen() {
    session.saverMode = 2;
    session.parentWindow = NULL;
    // Full screen is mode 2 with no parent; creation must return 0 for the window to be used.
    EXPECT_EQ(0, session.createSaverWindow(0));
    return session.saverWindow;
}

HWND SaverTest::startPreview(int width, int height) {
    previewParent = CreateWindowExA(0, "STATIC", "parent", WS_POPUP | WS_VISIBLE, 10, 10, width,
                                    height, NULL, NULL, session.moduleInstance, NULL);
    EXPECT_NE(nullptr, previewParent);
    // Preview is mode 1, created inside the new visible parent.
    session.saverMode = 1;
    session.parentWindow = previewParent;
    EXPECT_EQ(0, session.createSaverWindow(1));
    return session.saverWindow;
}
