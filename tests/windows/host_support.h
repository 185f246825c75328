// Shared pieces of the host tests on the real Windows interfaces (under
// Wine): a fixture that starts and tears down saver windows in this process,
// the desktop key's password flag in the real registry, the folder that
// LoadLibraryA searches for PASSWORD.CPL, and a watcher that reads and
// dismisses message boxes from a second thread.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host/session.h"

// What the test PASSWORD.CPL reported through testPasswordDialog, and the
// answer it gives.
struct PasswordDialogRecord {
    int calls = 0;
    HWND window = nullptr;
    int answer = 0;
    void (*during)() = nullptr;  // run while the component's call is open
};
extern PasswordDialogRecord passwordDialog;

enum class Components { absent, withExport, withoutExport };

// The registry value ScreenSaveUsePassword under HKCU\Control Panel\desktop.
void setPasswordValue(DWORD type, const std::vector<BYTE>& bytes);
void removePasswordValue();

// Which PASSWORD.CPL LoadLibraryA finds, and what the one with the export
// answers (1 accepts, 0 refuses).
void useComponents(Components components);
void setComponentAnswer(int answer);

// Removes the WM_CLOSE messages posted to the window and says how many there
// were. Nothing else in the queue is touched.
int takePostedCloses(HWND window);

// Takes WM_CLOSE requests posted to the window off the queue and dispatches
// them; says how many there were.
int dispatchPostedCloses(HWND window);

// Whether a WM_QUIT is queued, and its exit code.
bool quitPosted(int* code);

bool cursorShowing();

// A message box of this process, as the watcher found it.
struct SeenMessageBox {
    std::wstring caption;
    std::vector<std::wstring> texts;
    std::vector<int> visibleButtons;  // control identifiers
};

// Watches for message boxes of this process from a second thread while the
// test's thread is blocked in one: each is read, then its OK button pressed.
class MessageBoxWatcher {
public:
    MessageBoxWatcher();
    ~MessageBoxWatcher();
    // Stops watching and gives the boxes seen.
    std::vector<SeenMessageBox> finish();

private:
    void watch();
    std::atomic<bool> stop{false};
    std::vector<SeenMessageBox> seen;
    std::thread thread;
};

class SaverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A full-screen saver window (saverMode 2, no owner).
    HWND startFullScreen();
    // A preview saver window inside a new parent window of the given size.
    HWND startPreview(int width, int height);

    HWND previewParent = nullptr;
    // Each test's own saver, made fresh with the fixture.
    SaverSession session;
};

// The failure message of the password check, as it should read.
extern const wchar_t cannotVerifyWide[];
extern const wchar_t settingErrorCaptionWide[];
