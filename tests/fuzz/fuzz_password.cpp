// Fuzzes the password decision through the real checkPasswordBeforeClose on
// the headless backend: the registry value ScreenSaveUsePassword is written
// as a file of 0 to 64 arbitrary bytes (or left out) into a registry folder
// of this process, and PASSWORD.CPL is a real library (with or without its
// export) or absent. The rule checked, failing closed:
//   - no value: close (0), nothing asked, nothing shown;
//   - a value of up to four bytes, zero-filled to four, all zero: close;
//   - any other value, a longer one included, means a password is in use:
//     the component decides (accepted 0, refused 1), and when it cannot be
//     reached the failure message is shown and the saver stays open (1).
// Every path leaves the re-entrancy counter at 0, closes the key it opened
// and frees the library it loaded. A close requested while the dialog is
// open is refused at once.
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/session.h"
#include "platform/headless.h"

namespace {

// The saver whose password check is fuzzed.
SaverSession session;

std::string registryFolder;
std::string valuePath;
std::string emptyFolder;

const HWND saverHandle = reinterpret_cast<HWND>(uintptr_t(0x51ee));

struct Dialog {
    int calls;
    HWND window;
    int answer;
    bool reenter;
    int innerResult;
    int depthInside;
};
Dialog dialog;

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

void removeRegistryFolder() {
    if (!registryFolder.empty()) nftw(registryFolder.c_str(), removeEntry, 8, FTW_DEPTH | FTW_PHYS);
}

[[noreturn]] void fail(const char* what, const uint8_t* bytes, size_t length, bool present) {
    fprintf(stderr, "password decision: %s; value %s, %zu bytes:", what,
            present ? "present" : "missing", length);
    for (size_t i = 0; i < length; ++i) fprintf(stderr, " %02x", bytes[i]);
    fprintf(stderr, "\n");
    abort();
}

int countLog(const char* line) {
    int count = 0;
    for (const std::string& entry : headlessLog()) count += entry == line;
    return count;
}

}  // namespace

// The password component's dialog, found by PASSWORD.CPL in this executable.
extern "C" BOOL testPasswordDialog(HWND window) {
    ++dialog.calls;
    dialog.window = window;
    dialog.depthInside = session.passwordCheckDepth;
    if (dialog.reenter) dialog.innerResult = session.checkPasswordBeforeClose(saverHandle);
    return dialog.answer;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/fuzz-password-XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        perror("fuzz_password: mkdtemp");
        exit(1);
    }
    registryFolder = pattern;
    atexit(removeRegistryFolder);
    std::string desktop = registryFolder + "/HKEY_CURRENT_USER";
    mkdir(desktop.c_str(), 0700);
    desktop += "/Control Panel";
    mkdir(desktop.c_str(), 0700);
    desktop += "/desktop";
    mkdir(desktop.c_str(), 0700);
    valuePath = desktop + "/ScreenSaveUsePassword";
    emptyFolder = registryFolder + "/no-components";
    mkdir(emptyFolder.c_str(), 0700);
    setenv("MAZESAVER_REGISTRY", registryFolder.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // First byte: bit 0 value present, bit 1 the dialog accepts, bits 2-3
    // the component (0 and 3: with the export, 1: absent, 2: no export),
    // bit 4 a close requested while the dialog is open. The rest: the value.
    const uint8_t flags = data[0];
    const bool present = flags & 1;
    const bool accepts = flags & 2;
    const int component = (flags >> 2) & 3;
    const bool reenter = flags & 16;
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1 > 64 ? 64 : size - 1;

    unlink(valuePath.c_str());
    if (present) {
        FILE* file = fopen(valuePath.c_str(), "wb");
        if (!file) {
            perror("fuzz_password: value file");
            abort();
        }
        if (length && fwrite(bytes, 1, length, file) != length) abort();
        if (fclose(file) != 0) abort();
    }
    const char* components = component == 1   ? emptyFolder.c_str()
                             : component == 2 ? COMPONENTS_NOEXPORTS_DIR
                                              : COMPONENTS_DIR;
    setenv("MAZESAVER_LIBRARY_PATH", components, 1);

    // The model of the rule.
    bool inUse = false;
    if (present) {
        if (length > 4) {
            inUse = true;
        } else {
            uint8_t word[4] = {0, 0, 0, 0};
            memcpy(word, bytes, length);
            inUse = (word[0] | word[1] | word[2] | word[3]) != 0;
        }
    }
    const bool reachable = component == 0 || component == 3;
    const int expected = !inUse ? 0 : (reachable && accepts ? 0 : 1);
    const bool asks = inUse && reachable;
    const size_t messages = inUse && !reachable ? 1 : 0;

    headlessStart();
    session.passwordCheckDepth = 0;
    dialog = Dialog{0, nullptr, accepts ? 1 : 0, reenter, -1, -1};
    const int result = session.checkPasswordBeforeClose(saverHandle);

    if (result != expected) fail("wrong decision", bytes, length, present);
    if (dialog.calls != (asks ? 1 : 0)) fail("dialog asked wrongly", bytes, length, present);
    if (asks && dialog.window != saverHandle) fail("dialog got another window", bytes, length, present);
    if (asks && dialog.depthInside != 1) fail("counter not 1 in the dialog", bytes, length, present);
    if (asks && reenter && dialog.innerResult != 1)
        fail("close during the dialog not refused", bytes, length, present);
    if (headlessMessageBoxes().size() != messages) fail("wrong messages", bytes, length, present);
    if (session.passwordCheckDepth != 0) fail("counter not back at 0", bytes, length, present);
    if (countLog("RegCreateKeyExA") != countLog("RegCloseKey"))
        fail("key left open", bytes, length, present);
    int loads = 0;
    for (const std::string& entry : headlessLog()) loads += entry.rfind("LoadLibraryA", 0) == 0;
    // A library that was loaded, with or without its export, is freed once.
    if (countLog("FreeLibrary") != (inUse && component != 1 ? 1 : 0))
        fail("library not freed once", bytes, length, present);
    if (loads != (inUse ? 1 : 0)) fail("library loaded wrongly", bytes, length, present);
    return 0;
}
