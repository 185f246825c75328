// CreateThread, WaitForSingleObject and CloseHandle on POSIX threads. Each
// handle is a record shared by the thread and its owner, freed by whichever
// lets go of it last.
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/internal.h"

namespace {

struct PlatformThread {
    LPTHREAD_START_ROUTINE start;
    LPVOID parameter;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    int holders = 2;  // the thread and the handle
    int looks = 0;    // looks at whether it has ended, with a time-out
    pthread_t id;
};

void letGo(PlatformThread* thread) {
    bool last;
    {
        std::lock_guard<std::mutex> hold(thread->lock);
        last = --thread->holders == 0;
    }
    if (last) delete thread;
}

void* runThread(void* record) {
    PlatformThread* thread = static_cast<PlatformThread*>(record);
    thread->start(thread->parameter);
    {
        std::lock_guard<std::mutex> hold(thread->lock);
        thread->done = true;
    }
    thread->ended.notify_all();
    letGo(thread);
    return nullptr;
}

}  // namespace

HANDLE CreateThread(const SECURITY_ATTRIBUTES*, size_t, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD, LPDWORD threadId) {
    if (!start) return nullptr;
    PlatformThread* thread = new PlatformThread();
    thread->start = start;
    thread->parameter = parameter;
    if (pthread_create(&thread->id, nullptr, runThread, thread) != 0) {
        delete thread;
        return nullptr;
    }
    // Nobody joins: the record tells when the thread has ended.
    pthread_detach(thread->id);
    if (threadId) *threadId = 0;
    platformNote("CreateThread");
    return thread;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    PlatformThread* thread = static_cast<PlatformThread*>(handle);
    if (!thread) return WAIT_FAILED;
    std::unique_lock<std::mutex> hold(thread->lock);
    // On a backend that counts a thread's time in looks (the headless
    // backend's virtual clock), it runs for so many looks and then ends.
    const int looks = platformBackend().threadLooks ? platformBackend().threadLooks() : -1;
    if (milliseconds != INFINITE && looks >= 0) {
        if (thread->looks++ < looks) return WAIT_TIMEOUT;
        milliseconds = INFINITE;
    }
    if (milliseconds == INFINITE) {
        thread->ended.wait(hold, [thread] { return thread->done; });
        return WAIT_OBJECT_0;
    }
    bool done = thread->ended.wait_for(hold, std::chrono::milliseconds(milliseconds),
                                       [thread] { return thread->done; });
    return done ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE handle) {
    if (!handle) return FALSE;
    letGo(static_cast<PlatformThread*>(handle));
    return TRUE;
}
