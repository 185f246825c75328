/*
 * Prepares and clears each host test. SetUp starts the headless backend, gives the session a new
 * instance handle, resets the global password dialog record and makes an empty temporary folder
 * that MAZESAVER_REGISTRY points at. TearDown stops the session before removing that folder.
 * setPasswordValue writes ScreenSaveUsePassword as a plain file under the folder's key path. The
 * start helpers put a session into mode 2 or 1 and create its window. The log helpers search the
 * headless log by exact line or by prefix.
 */
#include "host_fixture.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ftw.h>

PasswordDialog passwordDialog;

// Counts every call and keeps the window it was given. It runs the during hook before answering,
// so a test can act while the dialog is open. It then returns the answer the test set.
extern "C" BOOL testPasswordDialog(HWND window) {
    ++passwordDialog.calls;
    passwordDialog.window = window;
    if (passwordDialog.during) passwordDialog.during();
    return passwordDialog.answer;
}

namespace {
// nftw callback: a nonzero result from remove stops the walk.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }
}  // namespace

void HostTest::SetUp() {
    headlessStart();
    // A display that shows every tick: each timer message then runs one
    // tick and presents it, so that a test can look at every frame. The
    // pace at other refresh rates has tests of its own.
    headlessSetRefreshRate(200);
    // The fixture's own address gives the session a nonzero instance handle.
    session.moduleInstance = reinterpret_cast<HINSTANCE>(this);
    // The record is global and outlives each test, so each test starts from zero calls and a zero
    // answer.
    passwordDialog = PasswordDialog();
    // mkdtemp fills in the XXXXXX in place, so afterwards folder holds the path it created.
    char folder[] = "/tmp/mazesaver-host-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    registryFolder = folder;
    registryVariable.set(folder);
    // The new folder is empty, so no password component can be loaded from it until a test chooses
    // otherwise.
    useComponents(componentsAbsent);
}

void HostTest::TearDown() {
    // A window left open leaves its seeding running: stop it first.
    session.stop();
    headlessSetIdleHook(nullptr, nullptr);
    headlessSetMessageBoxHook(nullptr, nullptr);
    // FTW_DEPTH visits a folder's entries before the folder itself, so remove finds each folder
    // already empty. FTW_PHYS keeps the walk from following symbolic links.
    nftw(registryFolder.c_str(), removeEntry, 8, FTW_DEPTH | FTW_PHYS);
}

std::string HostTest::desktopKeyFolder() const {
    return registryFolder + "/HKEY_CURRENT_USER/Control Panel/desktop";
}

// Each mkdir result is ignored, so folders left by an earlier call are fine. An empty byte list
// leaves an empty file, which is the "empty value" case.
void HostTest::setPasswordValue(const std::vector<uint8_t>& bytes) {
    std::string path = registryFolder + "/HKEY_CURRENT_USER";
    mkdir(path.c_str(), 0700);
    path += "/Control Panel";
    mkdir(path.c_str(), 0700);
    path += "/desktop";
    mkdir(path.c_str(), 0700);
    FILE* file = fopen((path + "/ScreenSaveUsePassword").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

void HostTest::useComponents(Components which) {
    switch (which) {
    case componentsAbsent:
        libraryPathVariable.set(registryFolder.c_str());
        break;
    case componentsWithExports:
        libraryPathVariable.set(COMPONENTS_DIR);
        break;
    case componentsWithoutExports:
        libraryPathVariable.set(COMPONENTS_NOEXPORTS_DIR);
        break;
    }
}

HWND HostTest::startFullScreen(int cursorX, int cursorY) {
    headlessSetScreenSize(320, 200);
    headlessPlaceCursor(cursorX, cursorY);
    session.saverMode = 2;
    EXPECT_EQ(session.createSaverWindow(0), 0);
    return session.saverWindow;
}

HWND HostTest::startPreview(HWND parent, RECT parentRect) {
    headlessAddForeignWindow(parent, parentRect, nullptr);
    session.parentWindow = parent;
    session.saverMode = 1;
    EXPECT_EQ(session.createSaverWindow(1), 0);
    return session.saverWindow;
}

int HostTest::countLog(const std::string& line) const {
    int count = 0;
    for (const std::string& entry : headlessLog()) count += entry == line;
    return count;
}

// compare(0, prefix.size(), prefix) is 0 only when the entry starts with the prefix. An entry
// shorter than the prefix never matches.
int HostTest::logIndex(const std::string& prefix) const {
    const std::vector<std::string>& log = headlessLog();
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].compare(0, prefix.size(), prefix) == 0) return int(i);
    return -1;
}
