// Stand-ins for the platform's password components, built as real shared
// libraries named PASSWORD.CPL and MPR.DLL. What their dialogs do is asked
// of the program that loaded them: a test defines testPasswordDialog and
// testChangePassword; without them the answer comes from the environment
// variable MAZESAVER_TEST_CPL_ANSWER (default 0, refused).
#include <dlfcn.h>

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
