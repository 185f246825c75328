// The password check before a full-screen close: the registry setting read
// from a real registry folder, and real PASSWORD.CPL libraries.
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "host_fixture.h"
#include "platform/text.h"
#include "tests/host/host_cases.h"

namespace {

using PasswordTest = HostTest;

using hostCases::Dialog;
using hostCases::dialogAccepts;
using hostCases::dialogRefuses;
using hostCases::noDialog;

class PasswordDecisionTest : public HostTest {
protected:
    // The check on a full-screen saver whose component answers as the case
    // says: the decision, whether the component was asked, and that
    // everything opened was closed again.
    void expectDecision(Dialog dialog, int result) {
        useComponents(componentsWithExports);
        passwordDialog.answer = dialog == dialogAccepts ? 1 : 0;
        HWND window = startFullScreen();
        EXPECT_EQ(checkPasswordBeforeClose(window), result);
        EXPECT_EQ(passwordDialog.calls, dialog == noDialog ? 0 : 1);
        if (dialog != noDialog) {
            EXPECT_EQ(passwordDialog.window, window);
        }
        EXPECT_TRUE(headlessMessageBoxes().empty());
        EXPECT_EQ(passwordCheckDepth, 0);
        EXPECT_EQ(countLog("RegCreateKeyExA"), countLog("RegCloseKey"));
        EXPECT_EQ(countLog("LoadLibraryA PASSWORD.CPL"), countLog("FreeLibrary"));
    }
};

class SettingTest : public PasswordDecisionTest,
                    public ::testing::WithParamInterface<hostCases::SettingCase> {};

TEST_P(SettingTest, DecidesFromRegistryAndComponent) {
    const hostCases::SettingCase& test = GetParam();
    if (test.present) setPasswordValue(test.bytes);
    expectDecision(test.dialog, test.result);
}

INSTANTIATE_TEST_SUITE_P(Values, SettingTest, ::testing::ValuesIn(hostCases::settingCases));

// A value that is there but cannot be read is not a missing one: a password
// is in use, and the component decides.
struct UnreadableCase {
    const char* name;
    std::vector<uint8_t> bytes;
    unsigned fileMode;  // permissions given to the value's file
    Dialog dialog;
};

const UnreadableCase unreadableCases[] = {
    {"zero value, write only", {0, 0, 0, 0}, 0200, dialogRefuses},
    {"value of one, write only", {1, 0, 0, 0}, 0220, dialogAccepts},
};

void PrintTo(const UnreadableCase& test, std::ostream* out) { *out << test.name; }

class UnreadableSettingTest : public PasswordDecisionTest,
                              public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableSettingTest, MeansAPasswordIsInUse) {
    const UnreadableCase& test = GetParam();
    setPasswordValue(test.bytes);
    ASSERT_EQ(chmod((desktopKeyFolder() + "/ScreenSaveUsePassword").c_str(), test.fileMode), 0);
    expectDecision(test.dialog, test.dialog == dialogAccepts ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Values, UnreadableSettingTest, ::testing::ValuesIn(unreadableCases));


// Whatever else stands under the value's name: only a readable regular file
// is read; a folder is a key, so the value is missing; anything else is a
// password in use, and nothing blocks (a FIFO with no writer, a device that
// never ends).
struct EntryCase {
    const char* name;
    void (*make)(const std::string& path);
    Dialog dialog;
};

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

const EntryCase entryCases[] = {
    {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
     dialogRefuses},
    {"link to /dev/zero",
     [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); },
     dialogRefuses},
    {"link to /dev/urandom",
     [](const std::string& path) { ASSERT_EQ(symlink("/dev/urandom", path.c_str()), 0); },
     dialogRefuses},
    {"dangling link",
     [](const std::string& path) { ASSERT_EQ(symlink((path + ".gone").c_str(), path.c_str()), 0); },
     dialogRefuses},
    {"link loop",
     [](const std::string& path) {
         ASSERT_EQ(symlink((path + ".b").c_str(), path.c_str()), 0);
         ASSERT_EQ(symlink(path.c_str(), (path + ".b").c_str()), 0);
     },
     dialogRefuses},
    {"link to a value of one",
     [](const std::string& path) {
         writeBytes(path + ".real", {1, 0, 0, 0});
         ASSERT_EQ(symlink((path + ".real").c_str(), path.c_str()), 0);
     },
     dialogRefuses},
    {"link to a zero value",
     [](const std::string& path) {
         writeBytes(path + ".real", {0, 0, 0, 0});
         ASSERT_EQ(symlink((path + ".real").c_str(), path.c_str()), 0);
     },
     noDialog},
    {"folder", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, noDialog},
};

void PrintTo(const EntryCase& test, std::ostream* out) { *out << test.name; }

class ValueEntryTest : public HostTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(ValueEntryTest, OnlyRegularFilesAreReadAndNothingBlocks) {
    const EntryCase& test = GetParam();
    setPasswordValue({0, 0, 0, 0});  // makes the key folder
    std::string path = desktopKeyFolder() + "/ScreenSaveUsePassword";
    ASSERT_EQ(unlink(path.c_str()), 0);
    test.make(path);
    if (HasFatalFailure()) return;
    useComponents(componentsWithExports);
    passwordDialog.answer = 0;
    HWND window = startFullScreen();
    EXPECT_EQ(checkPasswordBeforeClose(window), test.dialog == noDialog ? 0 : 1);
    EXPECT_EQ(passwordDialog.calls, test.dialog == noDialog ? 0 : 1);
    EXPECT_TRUE(headlessMessageBoxes().empty());
    EXPECT_EQ(passwordCheckDepth, 0);
}

INSTANTIATE_TEST_SUITE_P(Entries, ValueEntryTest, ::testing::ValuesIn(entryCases));

long residentKilobytes() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A value of a gigabyte (sparse: it takes no disk) is a password in use,
// decided from its size and first bytes without reading the rest into
// memory.
TEST_F(PasswordTest, HugeValueIsNotReadWhole) {
    setPasswordValue({0, 0, 0, 0});
    std::string path = desktopKeyFolder() + "/ScreenSaveUsePassword";
    ASSERT_EQ(truncate(path.c_str(), 1LL << 30), 0);
    useComponents(componentsWithExports);
    passwordDialog.answer = 0;
    HWND window = startFullScreen();
    long before = residentKilobytes();
    EXPECT_EQ(checkPasswordBeforeClose(window), 1);
    EXPECT_EQ(passwordDialog.calls, 1);
    EXPECT_LT(residentKilobytes() - before, 64 * 1024);

    // The size asked of a value without a buffer is its whole size.
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\desktop", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, nullptr, nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, DWORD(1) << 30);
    BYTE small[8];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, nullptr, small, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, DWORD(1) << 30);
    RegCloseKey(key);
}

TEST_F(PasswordTest, MissingKeyIsCreated) {
    struct stat info;
    ASSERT_NE(stat(desktopKeyFolder().c_str(), &info), 0);
    HWND window = startFullScreen();
    EXPECT_EQ(checkPasswordBeforeClose(window), 0);
    EXPECT_EQ(stat(desktopKeyFolder().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

struct FailureCase {
    const char* name;
    HostTest::Components components;
    bool libraryLoads;
};

const FailureCase failureCases[] = {
    {"component absent", HostTest::componentsAbsent, false},
    {"export missing", HostTest::componentsWithoutExports, true},
};

void PrintTo(const FailureCase& test, std::ostream* out) { *out << test.name; }

class ComponentFailureTest : public HostTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ComponentFailureTest, EachCloseShowsFailureAndStaysOpen) {
    const FailureCase& test = GetParam();
    setPasswordValue({1, 0, 0, 0});
    useComponents(test.components);
    HWND window = startFullScreen();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        headlessInput(WM_KEYDOWN, 0x41, 0);
        headlessPump();
        ASSERT_TRUE(alive(window)) << test.name;
        ASSERT_EQ(headlessMessageBoxes().size(), size_t(attempt));
        const HeadlessMessageBox& box = headlessMessageBoxes().back();
        EXPECT_EQ(box.text, cannotVerifyText);
        EXPECT_EQ(box.caption, settingErrorCaption);
        EXPECT_EQ(box.style, UINT(MB_OK));
    }
    EXPECT_EQ(passwordCheckDepth, 0);
    EXPECT_EQ(countLog("FreeLibrary"), test.libraryLoads ? 2 : 0);
    EXPECT_EQ(countLog("RegCreateKeyExA"), countLog("RegCloseKey"));
}

INSTANTIATE_TEST_SUITE_P(Paths, ComponentFailureTest, ::testing::ValuesIn(failureCases));

// Ways the key "Control Panel\desktop" cannot be opened or created; each
// prepares the registry folder and may point the store elsewhere.
struct KeyCase {
    const char* name;
    void (*prepare)(const std::string& store);
};

void makeFolder(const std::string& path, unsigned mode) {
    ASSERT_TRUE(mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

void makeFile(const std::string& path) {
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr) << path;
    fclose(file);
}

const KeyCase keyCases[] = {
    {"store is a file",
     [](const std::string& store) {
         makeFile(store + "/not-a-folder");
         setenv("MAZESAVER_REGISTRY", (store + "/not-a-folder").c_str(), 1);
     }},
    {"user root is a file", [](const std::string& store) { makeFile(store + "/HKEY_CURRENT_USER"); }},
    {"Control Panel is a file",
     [](const std::string& store) {
         makeFolder(store + "/HKEY_CURRENT_USER", 0700);
         makeFile(store + "/HKEY_CURRENT_USER/Control Panel");
     }},
    {"desktop is a file",
     [](const std::string& store) {
         makeFolder(store + "/HKEY_CURRENT_USER", 0700);
         makeFolder(store + "/HKEY_CURRENT_USER/Control Panel", 0700);
         makeFile(store + "/HKEY_CURRENT_USER/Control Panel/desktop");
     }},
    {"desktop folder unreadable",
     [](const std::string& store) {
         makeFolder(store + "/HKEY_CURRENT_USER", 0700);
         makeFolder(store + "/HKEY_CURRENT_USER/Control Panel", 0700);
         makeFolder(store + "/HKEY_CURRENT_USER/Control Panel/desktop", 0000);
     }},
    {"desktop folder read-only",
     [](const std::string& store) {
         makeFolder(store + "/HKEY_CURRENT_USER", 0700);
         makeFolder(store + "/HKEY_CURRENT_USER/Control Panel", 0700);
         makeFolder(store + "/HKEY_CURRENT_USER/Control Panel/desktop", 0500);
     }},
    {"Control Panel not searchable",
     [](const std::string& store) {
         makeFolder(store + "/HKEY_CURRENT_USER", 0700);
         makeFolder(store + "/HKEY_CURRENT_USER/Control Panel", 0600);
         makeFolder(store + "/HKEY_CURRENT_USER/Control Panel/desktop", 0700);
     }},
    {"desktop missing, Control Panel read-only",
     [](const std::string& store) {
         makeFolder(store + "/HKEY_CURRENT_USER", 0700);
         makeFolder(store + "/HKEY_CURRENT_USER/Control Panel", 0500);
     }},
};

void PrintTo(const KeyCase& test, std::ostream* out) { *out << test.name; }

class UnopenableKeyTest : public HostTest, public ::testing::WithParamInterface<KeyCase> {
protected:
    void TearDown() override {
        // Give every folder its permissions back so that it can be removed.
        for (const char* folder : {"/HKEY_CURRENT_USER", "/HKEY_CURRENT_USER/Control Panel",
                                   "/HKEY_CURRENT_USER/Control Panel/desktop"}) {
            struct stat info;
            std::string path = registryFolder + folder;
            if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) chmod(path.c_str(), 0700);
        }
        HostTest::TearDown();
    }
};

TEST_P(UnopenableKeyTest, ShowsFailureAndStaysOpen) {
    const KeyCase& test = GetParam();
    // Even with a component that would accept at once.
    useComponents(componentsWithExports);
    passwordDialog.answer = 1;
    test.prepare(registryFolder);
    HWND window = startFullScreen();
    EXPECT_EQ(checkPasswordBeforeClose(window), 1);
    ASSERT_EQ(headlessMessageBoxes().size(), 1u);
    EXPECT_EQ(headlessMessageBoxes()[0].text, cannotVerifyText);
    EXPECT_EQ(headlessMessageBoxes()[0].caption, settingErrorCaption);
    EXPECT_EQ(headlessMessageBoxes()[0].style, UINT(MB_OK));
    EXPECT_EQ(passwordDialog.calls, 0);
    EXPECT_EQ(passwordCheckDepth, 0);
    EXPECT_EQ(countLog("RegCloseKey"), 0);
    // Through the window: input does not close it.
    headlessInput(WM_KEYDOWN, 'A', 0);
    headlessPump();
    EXPECT_TRUE(alive(window));
    EXPECT_EQ(headlessMessageBoxes().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Keys, UnopenableKeyTest, ::testing::ValuesIn(keyCases));

// No settings store, and a home folder where none can be made: no password
// was ever set, so input closes the saver without a message. Each case
// prepares a home folder inside the test's folder and gives its path.
struct HomeCase {
    const char* name;
    std::string (*prepare)(const std::string& folder);
    // Root may write anywhere: this case runs as the user nobody then.
    bool unprivileged;
};

const HomeCase homeCases[] = {
    {"home folder read-only",
     [](const std::string& folder) {
         makeFolder(folder + "/home", 0555);
         return folder + "/home";
     },
     true},
    {"home folder of its user, who may not write in it",
     [](const std::string& folder) {
         makeFolder(folder + "/home", 0500);
         // Root's test hands the folder to the user it runs the case as.
         if (geteuid() == 0) {
             struct passwd* nobody = getpwnam("nobody");
             EXPECT_NE(nobody, nullptr);
             if (nobody) {
                 EXPECT_EQ(chown((folder + "/home").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
             }
         }
         return folder + "/home";
     },
     true},
    {".config is a file",
     [](const std::string& folder) {
         makeFolder(folder + "/home", 0755);
         makeFile(folder + "/home/.config");
         return folder + "/home";
     },
     false},
    {"home below a file",
     [](const std::string& folder) {
         makeFile(folder + "/file");
         return folder + "/file/home";
     },
     false},
};

void PrintTo(const HomeCase& test, std::ostream* out) { *out << test.name; }

class UnwritableHomeTest : public HostTest, public ::testing::WithParamInterface<HomeCase> {
protected:
    SavedEnvironment home{"HOME"};
    SavedEnvironment configHome{"XDG_CONFIG_HOME", nullptr};
    SavedEnvironment store{"MAZESAVER_REGISTRY"};
    void TearDown() override {
        chmod((registryFolder + "/home").c_str(), 0700);
        HostTest::TearDown();
    }
};

// Runs in a child process, which may give up root: the saver and a key.
[[noreturn]] void closeOnKeyAndExit(bool unprivileged) {
    if (unprivileged && geteuid() == 0) {
        struct passwd* nobody = getpwnam("nobody");
        if (!nobody || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
            setuid(nobody->pw_uid) != 0) {
            fprintf(stderr, "cannot become the user nobody\n");
            _exit(3);
        }
    }
    headlessSetScreenSize(320, 200);
    headlessPlaceCursor(100, 100);
    saverMode = 2;
    if (createSaverWindow(0) != 0) _exit(4);
    HWND window = saverWindow;
    headlessInput(WM_KEYDOWN, 'A', 0);
    headlessPump();
    for (const auto& box : headlessMessageBoxes())
        fprintf(stderr, "message box: %s\n", cp932ToUtf8(box.text.c_str()).c_str());
    if (IsWindow(window)) fprintf(stderr, "the key did not close the saver\n");
    _exit(IsWindow(window) || !headlessMessageBoxes().empty() ? 1 : 0);
}

TEST_P(UnwritableHomeTest, NoStoreMeansNoPassword) {
    const HomeCase& test = GetParam();
    // The user nobody must reach the home folder.
    ASSERT_EQ(chmod(registryFolder.c_str(), 0755), 0);
    home.set(test.prepare(registryFolder).c_str());
    store.set(nullptr);
    EXPECT_EXIT(closeOnKeyAndExit(test.unprivileged), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Homes, UnwritableHomeTest, ::testing::ValuesIn(homeCases));

// While the component's dialog is open, the saver keeps ticking, and input
// that asks to close again is refused by the inner check at once.
int innerResult;
int depthDuringDialog;
int framesBefore, framesAfter;

void inputDuringDialog() {
    depthDuringDialog = passwordCheckDepth;
    framesBefore = headlessPresentCount(saverWindow);
    headlessRunFor(30);
    framesAfter = headlessPresentCount(saverWindow);
    mouseMoveCount = 9;
    headlessInput(WM_LBUTTONDOWN, 0, 0);
    headlessPump();
    innerResult = checkPasswordBeforeClose(saverWindow);
}

TEST_F(PasswordTest, ReentrantCloseWhileDialogIsOpenIsRefused) {
    setPasswordValue({1, 0, 0, 0});
    useComponents(componentsWithExports);
    passwordDialog.answer = 1;
    passwordDialog.during = inputDuringDialog;
    HWND window = startFullScreen(70, 80);
    headlessPlaceCursor(5, 5);
    PostMessageA(window, WM_CLOSE, 0, 0);
    headlessPump();
    EXPECT_EQ(passwordDialog.calls, 1);
    EXPECT_EQ(depthDuringDialog, 1);
    EXPECT_EQ(innerResult, 1);
    EXPECT_EQ(framesAfter - framesBefore, 6);
    // The refused inner close put the cursor back and reset the count.
    EXPECT_EQ(headlessCursor().x, 70);
    EXPECT_EQ(headlessCursor().y, 80);
    EXPECT_EQ(countLog("RegCreateKeyExA"), 1);
    EXPECT_EQ(passwordCheckDepth, 0);
    EXPECT_FALSE(alive(window));  // the outer check accepted
}

void inputDuringMessageBox(void*) {
    framesBefore = headlessPresentCount(saverWindow);
    headlessRunFor(20);
    framesAfter = headlessPresentCount(saverWindow);
    headlessInput(WM_KEYDOWN, 0x41, 0);
    headlessPump();
}

TEST_F(PasswordTest, FailureMessageKeepsSaverRunningAndRefusesNestedClose) {
    setPasswordValue({1, 0, 0, 0});
    headlessSetMessageBoxHook(inputDuringMessageBox, nullptr);
    HWND window = startFullScreen();
    headlessInput(WM_KEYDOWN, 0x41, 0);
    headlessPump();
    headlessSetMessageBoxHook(nullptr, nullptr);
    EXPECT_TRUE(alive(window));
    EXPECT_EQ(headlessMessageBoxes().size(), 1u);
    EXPECT_EQ(framesAfter - framesBefore, 4);
    EXPECT_EQ(passwordCheckDepth, 0);
}

}  // namespace
