#include "tools/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <signal.h>
#include <unistd.h>

#include <atomic>
#endif

namespace {

void setMessage(char* message, size_t size, const std::string& text) {
    if (message && size > 0) std::snprintf(message, size, "%s", text.c_str());
}

long processId() {
#ifdef _WIN32
    return long(_getpid());
#else
    return long(getpid());
#endif
}

#ifndef _WIN32

// The temporary files being written, for the stop signals' handler: each
// slot holds a copy of a name, made before the file is created and freed
// after it is gone. A GIF and one PNG at a time are the most there are.
const int slotCount = 4;
std::atomic<char*> removedOnSignal[slotCount];
static_assert(std::atomic<char*>::is_always_lock_free, "the signal handler reads the slots");

int claimSlot(const std::string& name) {
    char* copy = strdup(name.c_str());
    if (!copy) return -1;
    for (int i = 0; i < slotCount; ++i) {
        char* empty = nullptr;
        if (removedOnSignal[i].compare_exchange_strong(empty, copy)) return i;
    }
    free(copy);
    return -1;
}

void releaseSlot(int slot) {
    if (slot >= 0) free(removedOnSignal[slot].exchange(nullptr));
}

// Only async-signal-safe calls: unlink, raise and sigprocmask.
void onStopSignal(int signal) {
    for (std::atomic<char*>& slot : removedOnSignal)
        if (char* name = slot.load()) unlink(name);
    // The action is back at the default (SA_RESETHAND): the signal, let
    // through, ends the process as it would have without us.
    raise(signal);
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, signal);
    sigprocmask(SIG_UNBLOCK, &own, nullptr);
}

// Follows symbolic links from path, as opening it would, to the first name
// that is no link (or does not exist). False, with errno ELOOP, after 40.
bool followLinks(const std::string& path, std::string* target) {
    std::string name = path;
    for (int links = 0; links <= 40; ++links) {
        struct stat info;
        if (lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *target = name;
            return true;
        }
        char link[4096];
        const ssize_t length = readlink(name.c_str(), link, sizeof link - 1);
        if (length <= 0) {
            *target = name;  // opening it reports the trouble
            return true;
        }
        link[length] = 0;
        if (link[0] == '/') {
            name = link;
        } else {
            // Relative to the folder that holds the link.
            const size_t slash = name.rfind('/');
            name = (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + link;
        }
    }
    errno = ELOOP;
    return false;
}

// Opens a FIFO or character device for writing straight into it. A FIFO
// without a reader would keep the run waiting for ever: refused.
int openDirectly(OutputFile* file, bool fifo, char* message, size_t messageSize) {
    int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0);
    const int descriptor = open(file->path.c_str(), flags);
    if (descriptor < 0) {
        const int error = errno;
        setMessage(message, messageSize,
                   "cannot write " + file->path + ": " +
                       (fifo && error == ENXIO ? "a FIFO that nobody reads"
                                               : std::string(std::strerror(error))));
        return 0;
    }
    // Writes wait for the reader from now on.
    if (fifo) fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    file->descriptor = descriptor;
    return 1;
}

#endif

}  // namespace

int openOutputFile(const char* path, OutputFile* file, char* message, size_t messageSize) {
    *file = OutputFile();
    file->path = path;
    file->target = path;
#ifndef _WIN32
    // What the name leads to, asked of the system, which also follows the
    // links of /proc (/dev/stdout and the like) that name no file.
    struct stat info;
    if (stat(file->path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISFIFO(info.st_mode)) return openDirectly(file, true, message, messageSize);
        if (S_ISCHR(info.st_mode)) return openDirectly(file, false, message, messageSize);
        const char* kind = S_ISDIR(info.st_mode)    ? "a folder"
                           : S_ISSOCK(info.st_mode) ? "a socket"
                           : S_ISBLK(info.st_mode)  ? "a block device"
                                                    : "not a regular file";
        setMessage(message, messageSize,
                   "cannot write " + file->path + ": it is " + kind +
                       " (images go to regular files, FIFOs and character devices)");
        return 0;
    }
    // A regular file, or none yet: the name of the file itself, to be
    // replaced or made.
    if (!followLinks(file->path, &file->target)) {
        setMessage(message, messageSize,
                   "cannot write " + file->path + ": " + std::strerror(errno));
        return 0;
    }
#endif
    // Beside the target, so that the final rename stays on one file system.
    file->partial = file->target + ".partial-" + std::to_string(processId());
#ifdef _WIN32
    file->descriptor =
        _open(file->partial.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0666);
#else
    // Named before it exists, so that a stop signal finds it at any moment.
    file->slot = claimSlot(file->partial);
    // A file of this name is one a killed run left (or a link someone put
    // there): it is removed, never written through.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    file->descriptor = open(file->partial.c_str(), flags, 0666);
    if (file->descriptor < 0 && errno == EEXIST && unlink(file->partial.c_str()) == 0)
        file->descriptor = open(file->partial.c_str(), flags, 0666);
#endif
    if (file->descriptor < 0) {
        const int error = errno;
#ifndef _WIN32
        releaseSlot(file->slot);
#endif
        setMessage(message, messageSize,
                   "cannot create " + file->path + ": " + std::strerror(error));
        return 0;
    }
    return 1;
}

int finishOutputFile(OutputFile* file, char* message, size_t messageSize) {
    if (file->partial.empty()) return 1;
#ifdef _WIN32
    std::remove(file->target.c_str());  // rename does not replace a file here
#endif
    int ok = std::rename(file->partial.c_str(), file->target.c_str()) == 0;
    if (!ok) {
        const int error = errno;
        std::remove(file->partial.c_str());
        setMessage(message, messageSize,
                   "cannot write " + file->path + ": " + std::strerror(error));
    }
#ifndef _WIN32
    releaseSlot(file->slot);
#endif
    file->slot = -1;
    file->partial.clear();
    return ok;
}

void discardOutputFile(OutputFile* file) {
    if (file->partial.empty()) return;
    std::remove(file->partial.c_str());
#ifndef _WIN32
    releaseSlot(file->slot);
#endif
    file->slot = -1;
    file->partial.clear();
}

void closeOutputDescriptor(OutputFile* file) {
    if (file->descriptor < 0) return;
#ifdef _WIN32
    _close(file->descriptor);
#else
    close(file->descriptor);
#endif
    file->descriptor = -1;
}

void removeOutputFilesOnStopSignals() {
#ifndef _WIN32
    const int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int signal : stopSignals) {
        struct sigaction current;
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = onStopSignal;
        // One handler at a time: a second stop signal waits, and the first
        // ends the process.
        sigemptyset(&action.sa_mask);
        for (int other : stopSignals) sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal, &action, nullptr);
    }
#endif
}
