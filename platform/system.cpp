// KERNEL32 and ADVAPI32 calls: shared libraries on dlopen, the registry as a
// folder tree of value files, and CP932 text conversion.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <iconv.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/internal.h"

namespace {

bool isFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string executableFolder() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return std::string();
    path[length] = 0;
    char* slash = strrchr(path, '/');
    if (!slash) return std::string();
    *slash = 0;
    return path;
}

std::vector<std::string> librarySearchPath() {
    std::vector<std::string> folders;
    std::string self = executableFolder();
    if (!self.empty()) folders.push_back(self);
    if (const char* extra = getenv("MAZESAVER_LIBRARY_PATH")) {
        std::string list = extra;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) folders.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    folders.push_back("/usr/local/lib/mazesaver");
    folders.push_back("/usr/lib/mazesaver");
    return folders;
}

// ---- registry ----

struct RegistryKey {
    std::string path;
};
std::vector<RegistryKey*> openKeys;

RegistryKey* liveKey(HKEY key) {
    for (RegistryKey* open : openKeys)
        if (reinterpret_cast<HKEY>(open) == key) return open;
    return nullptr;
}

const char* rootName(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    return nullptr;
}

// The registry's permissions are the owner's permission bits of the
// folders and files, applied whoever runs the program (root included), the
// way a key's access list applies to every caller.
bool ownerMay(const std::string& path, mode_t bits) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && (info.st_mode & bits) == bits;
}

bool makeFolders(const std::string& path) {
    for (size_t slash = 1; slash <= path.size(); ++slash) {
        if (slash != path.size() && path[slash] != '/') continue;
        std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return isFolder(path);
}

// The user's home folder: HOME, or the user database's entry when HOME is
// unset or empty (a program started with a cleared environment).
std::string homeFolder() {
    if (const char* home = getenv("HOME"))
        if (*home) return home;
    if (struct passwd* entry = getpwuid(getuid()))
        if (entry->pw_dir && *entry->pw_dir) return entry->pw_dir;
    return std::string();
}

// Where the store lives, and the folder that must already exist for it to
// be made there: a home folder that does not exist (the user "nobody" has
// /nonexistent) holds no settings, so nothing there says a password is in
// use.
std::string storeRoot(std::string* base = nullptr) {
    if (const char* chosen = getenv("MAZESAVER_REGISTRY"))
        if (*chosen) {
            if (base) base->clear();
            return chosen;
        }
    if (const char* config = getenv("XDG_CONFIG_HOME"))
        if (*config == '/') {
            if (base) base->clear();
            return std::string(config) + "/mazesaver/registry";
        }
    std::string home = homeFolder();
    if (home.empty()) return std::string();
    if (base) *base = home;
    return home + "/.config/mazesaver/registry";
}

// True when the store's home folder is missing altogether (not merely
// closed to us): its keys then open empty and stay empty.
bool storeHomeMissing() {
    std::string base;
    if (storeRoot(&base).empty()) return false;
    if (base.empty()) return false;
    struct stat info;
    return lstat(base.c_str(), &info) != 0 && errno == ENOENT;
}

// True when there is no store at all: nothing, not even a file, stands
// under its name, or a part of the way to it is no folder. Settings that
// were never stored cannot say a password is in use.
bool storeAbsent() {
    std::string root = storeRoot();
    if (root.empty()) return false;
    struct stat info;
    return lstat(root.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// A key or value name as a file name: '/', '%' and a leading '.' are written
// as %XX; the empty (default) value name is "@", so '@' is escaped too.
std::string fileName(const std::string& name) {
    if (name.empty()) return "@";
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '/' || c == '%' || c == '@' || (i == 0 && c == '.')) {
            char escaped[4];
            snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out;
}

// The entry of folder whose name equals name without regard to case, or
// name itself when there is none.
std::string findEntry(const std::string& folder, const std::string& name) {
    if (access((folder + "/" + name).c_str(), F_OK) == 0) return name;
    std::string found = name;
    if (DIR* dir = opendir(folder.c_str())) {
        while (struct dirent* entry = readdir(dir)) {
            if (strcasecmp(entry->d_name, name.c_str()) == 0) {
                found = entry->d_name;
                break;
            }
        }
        closedir(dir);
    }
    return found;
}

bool keyFolder(HKEY key, std::string* path) {
    if (const char* root = rootName(key)) {
        std::string store = storeRoot();
        if (store.empty()) return false;
        *path = store + "/" + root;
        return true;
    }
    if (RegistryKey* open = liveKey(key)) {
        *path = open->path;
        return true;
    }
    return false;
}

// How a value's file turned out when opened for reading.
enum ValueFile { valueMissing, valueReadable, valueUnreadable };

// Opens the value at path without ever blocking (a FIFO opens at once with
// O_NONBLOCK) and tells what is there. Only a readable regular file is a
// value that can be read; a folder is a key, not a value, so the value is
// missing; anything else under the name (a FIFO, a device, a socket, a
// dangling symbolic link or a loop of them) is there but unreadable.
ValueFile openValue(const std::string& path, int* descriptor) {
    *descriptor = -1;
    struct stat link;
    if (lstat(path.c_str(), &link) != 0) return errno == ENOENT ? valueMissing : valueUnreadable;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        struct stat target;
        if (stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return valueMissing;
        return valueUnreadable;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
        close(fd);
        return folder ? valueMissing : valueUnreadable;
    }
    *descriptor = fd;
    return valueReadable;
}

// Reads at most limit bytes from the start of the file; *size is the
// file's whole size. A value of gigabytes costs no more than its first
// bytes, which are all that decide anything.
bool readStart(int fd, size_t limit, std::vector<uint8_t>* bytes, uint64_t* size) {
    struct stat info;
    if (fstat(fd, &info) != 0) return false;
    *size = uint64_t(info.st_size);
    bytes->resize(size_t(std::min<uint64_t>(*size, limit)));
    size_t done = 0;
    while (done < bytes->size()) {
        ssize_t got = read(fd, bytes->data() + done, bytes->size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;  // the file shrank meanwhile
        done += size_t(got);
    }
    bytes->resize(done);
    return true;
}

// A key of a store that does not exist: it holds no value, and writing to
// it fails.
LSTATUS openEmptyKey(const std::string& path, PHKEY result, LPDWORD disposition) {
    RegistryKey* open = new RegistryKey{path};
    openKeys.push_back(open);
    *result = reinterpret_cast<HKEY>(open);
    if (disposition) *disposition = REG_CREATED_NEW_KEY;
    return ERROR_SUCCESS;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR fileName) {
    if (!fileName || !*fileName) return nullptr;
    platformNote(std::string("LoadLibraryA ") + fileName);
    std::string name = fileName;
    if (name.find('/') != std::string::npos)
        return reinterpret_cast<HMODULE>(dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL));
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(tolower(c)); });
    for (const std::string& folder : librarySearchPath()) {
        for (const std::string* candidate : {&name, &lower}) {
            std::string path = folder + "/" + *candidate;
            if (!isFile(path)) continue;
            if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
                return reinterpret_cast<HMODULE>(handle);
        }
    }
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    // Names only; ordinals (values below 65536) are not supported.
    if (!module || reinterpret_cast<uintptr_t>(name) < 0x10000) return nullptr;
    platformNote(std::string("GetProcAddress ") + name);
    void* symbol = dlsym(module, name);
    FARPROC procedure;
    static_assert(sizeof procedure == sizeof symbol, "function and data pointers differ");
    memcpy(&procedure, &symbol, sizeof procedure);
    return procedure;
}

BOOL FreeLibrary(HMODULE module) {
    if (!module) return FALSE;
    platformNote("FreeLibrary");
    return dlclose(module) == 0 ? TRUE : FALSE;
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR, DWORD, REGSAM desired,
                        const SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
    platformNote("RegCreateKeyExA");
    if (!result || reserved != 0) return ERROR_INVALID_PARAMETER;
    std::string path;
    if (!keyFolder(key, &path)) return rootName(key) ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE;
    // Nothing can be stored without a home folder: the key opens empty, so
    // reading finds no value and writing fails.
    if (!isFolder(path) && storeHomeMissing()) return openEmptyKey(path, result, disposition);
    if (!makeFolders(path)) {
        // A home folder that cannot be written (or a file where a folder of
        // the way should be) holds no store, so no value either: the key
        // opens empty too. A store that exists but cannot be opened is
        // another matter: it may say a password is in use.
        if (storeAbsent()) return openEmptyKey(path, result, disposition);
        return ERROR_ACCESS_DENIED;
    }
    bool created = false;
    std::string rest = subKey ? subKey : "";
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('\\', start);
        if (end == std::string::npos) end = rest.size();
        if (end > start) {
            // Looking into a key needs search permission on its folder, and
            // adding a key to it needs write permission as well.
            if (!ownerMay(path, S_IXUSR)) return ERROR_ACCESS_DENIED;
            std::string entry = findEntry(path, fileName(rest.substr(start, end - start)));
            std::string parent = path;
            path += "/" + entry;
            if (!isFolder(path)) {
                if (!ownerMay(parent, S_IWUSR | S_IXUSR) || mkdir(path.c_str(), 0700) != 0)
                    return ERROR_ACCESS_DENIED;
                created = true;
            }
        }
        start = end + 1;
    }
    // The access asked for: reading values needs read permission on the
    // key's folder, writing them write permission.
    mode_t needed = S_IXUSR;
    if (desired & KEY_QUERY_VALUE) needed |= S_IRUSR;
    if (desired & KEY_SET_VALUE) needed |= S_IWUSR;
    if (!ownerMay(path, needed)) return ERROR_ACCESS_DENIED;
    RegistryKey* open = new RegistryKey{path};
    openKeys.push_back(open);
    *result = reinterpret_cast<HKEY>(open);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                         LPBYTE data, LPDWORD dataSize) {
    platformNote("RegQueryValueExA");
    if (reserved) return ERROR_INVALID_PARAMETER;
    std::string path;
    if (!keyFolder(key, &path)) return ERROR_INVALID_HANDLE;
    if (!isFolder(path)) return ERROR_FILE_NOT_FOUND;  // an empty key (no home folder)
    path += "/" + findEntry(path, fileName(valueName ? valueName : ""));
    int fd;
    switch (openValue(path, &fd)) {
    case valueMissing: return ERROR_FILE_NOT_FOUND;
    // A value that is there but cannot be read is not a missing one.
    case valueUnreadable: return ERROR_ACCESS_DENIED;
    case valueReadable: break;
    }
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    size_t limit = data && dataSize ? size_t(*dataSize) : 0;
    bool ok = ownerMay(path, S_IRUSR) && readStart(fd, limit, &bytes, &size);
    close(fd);
    if (!ok) return ERROR_ACCESS_DENIED;
    DWORD reported = size > 0xFFFFFFFFu ? DWORD(0xFFFFFFFFu) : DWORD(size);
    if (type) *type = REG_BINARY;
    if (!data) {
        if (dataSize) *dataSize = reported;
        return ERROR_SUCCESS;
    }
    if (!dataSize) return ERROR_INVALID_PARAMETER;
    if (size > *dataSize) {
        *dataSize = reported;
        return ERROR_MORE_DATA;
    }
    if (!bytes.empty()) memcpy(data, bytes.data(), bytes.size());
    *dataSize = DWORD(bytes.size());
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD, const BYTE* data,
                       DWORD dataSize) {
    platformNote("RegSetValueExA");
    std::string path;
    if (!keyFolder(key, &path)) return ERROR_INVALID_HANDLE;
    if (!makeFolders(path)) return ERROR_ACCESS_DENIED;
    if (dataSize && !data) return ERROR_INVALID_PARAMETER;
    path += "/" + findEntry(path, fileName(valueName ? valueName : ""));
    std::string temporary = path + ".new";
    FILE* file = fopen(temporary.c_str(), "wb");
    if (!file) return ERROR_ACCESS_DENIED;
    bool ok = dataSize == 0 || fwrite(data, 1, dataSize, file) == dataSize;
    ok = fclose(file) == 0 && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    platformNote("RegCloseKey");
    if (rootName(key)) return ERROR_SUCCESS;
    RegistryKey* open = liveKey(key);
    if (!open) return ERROR_INVALID_HANDLE;
    openKeys.erase(std::find(openKeys.begin(), openKeys.end(), open));
    delete open;
    return ERROR_SUCCESS;
}

std::string cp932ToUtf8(const char* text) {
    std::string out;
    if (!text) return out;
    iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == (iconv_t)-1) return text;
    char* in = const_cast<char*>(text);
    size_t inLeft = strlen(text);
    while (inLeft > 0) {
        char buffer[256];
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t done = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, size_t(outPtr - buffer));
        if (done == size_t(-1) && errno != E2BIG) {
            // An invalid or cut-off byte sequence: show a replacement
            // character and go on after the byte.
            out += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(converter);
    return out;
}
