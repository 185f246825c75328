// Faults that a test asks for through the environment variable
// MAZESAVER_FAULTS: names separated by commas or blanks.
#include <cstdlib>
#include <cstring>

#include "host/saver.h"

int saverFault(const char* name) {
    const char* list = getenv("MAZESAVER_FAULTS");
    if (!list || !name) return 0;
    size_t length = strlen(name);
    for (const char* p = list; *p;) {
        size_t word = strcspn(p, ", \t");
        if (word == length && strncmp(p, name, length) == 0) return 1;
        p += word;
        p += strspn(p, ", \t");
    }
    return 0;
}
