// KERNEL32 and ADVAPI32 calls: shared libraries on dlopen, the registry as a
// folder tree of value files, and CP932 text conversion.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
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

#include "platform/headless.h"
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

std::string storeRoot() {
    if (const char* chosen = getenv("MAZESAVER_REGISTRY"))
        if (*chosen) return chosen;
    if (const char* config = getenv("XDG_CONFIG_HOME"))
        if (*config == '/') return std::string(config) + "/mazesaver/registry";
    if (const char* home = getenv("HOME"))
        if (*home) return std::string(home) + "/.config/mazesaver/registry";
    return std::string();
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

bool readWhole(const std::string& path, std::vector<uint8_t>* bytes) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return false;
    uint8_t chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR fileName) {
    if (!fileName || !*fileName) return nullptr;
    headlessNote(std::string("LoadLibraryA ") + fileName);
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
    headlessNote(std::string("GetProcAddress ") + name);
    void* symbol = dlsym(module, name);
    FARPROC procedure;
    static_assert(sizeof procedure == sizeof symbol, "function and data pointers differ");
    memcpy(&procedure, &symbol, sizeof procedure);
    return procedure;
}

BOOL FreeLibrary(HMODULE module) {
    if (!module) return FALSE;
    headlessNote("FreeLibrary");
    return dlclose(module) == 0 ? TRUE : FALSE;
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR, DWORD, REGSAM desired,
                        const SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
    headlessNote("RegCreateKeyExA");
    if (!result || reserved != 0) return ERROR_INVALID_PARAMETER;
    std::string path;
    if (!keyFolder(key, &path)) return rootName(key) ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE;
    if (!makeFolders(path)) return ERROR_ACCESS_DENIED;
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
    headlessNote("RegQueryValueExA");
    if (reserved) return ERROR_INVALID_PARAMETER;
    std::string path;
    if (!keyFolder(key, &path)) return ERROR_INVALID_HANDLE;
    path += "/" + findEntry(path, fileName(valueName ? valueName : ""));
    std::vector<uint8_t> bytes;
    if (!isFile(path)) return ERROR_FILE_NOT_FOUND;
    // A value that is there but cannot be read is not a missing one.
    if (!ownerMay(path, S_IRUSR) || !readWhole(path, &bytes)) return ERROR_ACCESS_DENIED;
    if (type) *type = REG_BINARY;
    if (!data) {
        if (dataSize) *dataSize = DWORD(bytes.size());
        return ERROR_SUCCESS;
    }
    if (!dataSize) return ERROR_INVALID_PARAMETER;
    if (bytes.size() > *dataSize) {
        *dataSize = DWORD(bytes.size());
        return ERROR_MORE_DATA;
    }
    if (!bytes.empty()) memcpy(data, bytes.data(), bytes.size());
    *dataSize = DWORD(bytes.size());
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD, const BYTE* data,
                       DWORD dataSize) {
    headlessNote("RegSetValueExA");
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
    headlessNote("RegCloseKey");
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
