/*
 * Turns an argument vector into one Windows-style command line, and finds where the arguments
 * begin after the program's name in such a line.
 */
#include "platform/commandline.h"

#include <cstring>

std::string joinCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        const char* argument = argv[i] ? argv[i] : "";
        if (i > 0) line += ' ';
        // An empty or null argument is quoted so that it still counts as one: {"a", "", "b c"}
        // joins to a "" "b c".
        bool quote = *argument == 0 || strpbrk(argument, " \t\"") != nullptr;
        if (!quote) {
            line += argument;
            continue;
        }
        line += '"';
        for (const char* c = argument; *c; ++c) {
            if (*c == '"') line += '\\';
            line += *c;
        }
        line += '"';
    }
    return line;
}

const char* commandLineTail(const char* commandLine) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(commandLine);
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        if (*p == '"') ++p;
    } else {
        while (*p > ' ') ++p;
    }
    while (*p && *p <= ' ') ++p;
    return reinterpret_cast<const char*>(p);
}
