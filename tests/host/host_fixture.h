// A saver host on the headless backend with a fresh registry folder and no
// password components unless a test asks for them.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/session.h"
#include "maze/maze.h"
#include "platform/headless.h"
#include "tests/common/saved_state.h"

// The test side of the password component's dialog (see password_component.cpp).
struct PasswordDialog {
    int calls = 0;
    HWND window = nullptr;
    int answer = 0;
    void (*during)() = nullptr;  // runs while the dialog is open
};
extern PasswordDialog passwordDialog;

class HostTest : public ::testing::Test {
public:
    // Where LoadLibraryA finds PASSWORD.CPL and MPR.DLL: with exports,
    // without them, or nowhere.
    enum Components { componentsAbsent, componentsWithExports, componentsWithoutExports };

protected:
    void SetUp() override;
    void TearDown() override;

    // Writes ScreenSaveUsePassword as raw bytes into the registry folder.
    void setPasswordValue(const std::vector<uint8_t>& bytes);
    std::string desktopKeyFolder() const;
    void useComponents(Components which);

    HWND startFullScreen(int cursorX = 100, int cursorY = 100);
    HWND startPreview(HWND parent, RECT parentRect);
    bool alive(HWND window) const { return IsWindow(window) != FALSE; }
    int countLog(const std::string& line) const;
    // Index of the first log line starting with the text, or -1.
    int logIndex(const std::string& prefix) const;

    std::string registryFolder;

    // Each test's own saver, made fresh with the fixture; a test that starts
    // several savers one after another takes a new one for each.
    void freshSession() { saver.emplace(); }

private:
    std::optional<SaverSession> saver;

protected:
    // Stays the current saver: a new one is made in the same place.
    SaverSession& session = saver.emplace();

private:
    // The registry folder and the library path are this test's own; the
    // process gets back what it had, whatever the test did to them.
    SavedEnvironment registryVariable{"MAZESAVER_REGISTRY"};
    SavedEnvironment libraryPathVariable{"MAZESAVER_LIBRARY_PATH"};
};
