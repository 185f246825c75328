// Text conversion for the platform layer's message boxes and window titles.
#pragma once
#include <string>

// CP932 bytes to UTF-8; invalid or cut-off byte sequences become U+FFFD.
std::string cp932ToUtf8(const char* text);
