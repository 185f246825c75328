// Stand-ins for the platform's password components, built as real shared
// libraries named PASSWORD.CPL and MPR.DLL. What their dialogs do is asked
// of the program that loaded them: a test defines testPasswordDialog and
// testChangePassword; without them the answer comes from the environment
// variable MAZESAVER_TEST_CPL_ANSWER (default 0, refused), and each call is
// recorded as a line in the file MAZESAVER_TEST_CPL_LOG when that is set.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
template <typename Function>
Function lookUp(const char* name) {
    void* symbol = dlsym(RTLD_DEFAULT, name);
    Function function = nullptr;
    memcpy(&function, &symbol, sizeof function);
    return function;
}
}  // namespace

extern "C" {

#ifndef WITHOUT_EXPORTS
int VerifyScreenSavePwd(void* window) {
    typedef int (*Dialog)(void*);
    if (Dialog dialog = lookUp<Dialog>("testPasswordDialog")) return dialog(window);
    if (const char* log = getenv("MAZESAVER_TEST_CPL_LOG")) {
        if (FILE* file = fopen(log, "a")) {
            fputs("VerifyScreenSavePwd\n", file);
            fclose(file);
        }
    }
    const char* answer = getenv("MAZESAVER_TEST_CPL_ANSWER");
    return answer ? atoi(answer) : 0;
}

unsigned PwdChangePasswordA(const char* provider, void* window, unsigned reserved1,
                            void* reserved2) {
    typedef unsigned (*Change)(const char*, void*, unsigned, void*);
    if (Change change = lookUp<Change>("testChangePassword"))
        return change(provider, window, reserved1, reserved2);
    return 0;
}
#endif

// Present in every build so that a library without the exports above still
// has something to show.
int testComponentBuild() { return 1; }
}
