// Guards for process-wide state a test changes: environment variables,
// signal handlers and resource limits. Each guard saves the state when it is
// made and puts it back when it goes out of scope, so that a failed
// assertion that returns early, or a test that ends anywhere, leaves the
// process as it found it for the tests after it. Held as fixture members,
// they restore after TearDown.
#pragma once
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <string>
#include <vector>

// One environment variable: set or unset as it was before.
class SavedEnvironment {
public:
    explicit SavedEnvironment(const char* name) : name(name) {
        const char* value = getenv(name);
        wasSet = value != nullptr;
        if (wasSet) before = value;
    }
    SavedEnvironment(const char* name, const char* value) : SavedEnvironment(name) { set(value); }
    ~SavedEnvironment() {
        if (wasSet)
            setenv(name.c_str(), before.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;

    // Sets the variable for the test; null removes it.
    void set(const char* value) {
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::string name;
    std::string before;
    bool wasSet = false;
};

// The actions of the given signals.
class SavedSignalActions {
public:
    explicit SavedSignalActions(std::vector<int> signals) : signals(signals), actions(signals.size()) {
        for (size_t i = 0; i < signals.size(); ++i) sigaction(signals[i], nullptr, &actions[i]);
    }
    ~SavedSignalActions() {
        for (size_t i = 0; i < signals.size(); ++i) sigaction(signals[i], &actions[i], nullptr);
    }
    SavedSignalActions(const SavedSignalActions&) = delete;
    SavedSignalActions& operator=(const SavedSignalActions&) = delete;

private:
    std::vector<int> signals;
    std::vector<struct sigaction> actions;
};

// One resource limit (setrlimit), both its soft and hard values.
class SavedResourceLimit {
public:
    typedef decltype(RLIMIT_FSIZE) Resource;
    explicit SavedResourceLimit(Resource resource) : resource(resource) {
        saved = getrlimit(resource, &limit) == 0;
    }
    ~SavedResourceLimit() {
        if (saved) setrlimit(resource, &limit);
    }
    SavedResourceLimit(const SavedResourceLimit&) = delete;
    SavedResourceLimit& operator=(const SavedResourceLimit&) = delete;

    bool valid() const { return saved; }
    const struct rlimit& before() const { return limit; }

private:
    Resource resource;
    struct rlimit limit;
    bool saved = false;
};
