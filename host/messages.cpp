#include <vector>

#include "host/saver.h"

#ifdef _WIN32
namespace {
// The texts are code page 932 whatever the system's own code page is, so
// they are widened explicitly and shown with the wide call.
std::vector<wchar_t> widenCodePage932(const char* text) {
    int length = MultiByteToWideChar(932, 0, text, -1, NULL, 0);
    std::vector<wchar_t> wide(length > 0 ? size_t(length) : 1u, L'\0');
    if (length > 0) MultiByteToWideChar(932, 0, text, -1, wide.data(), length);
    return wide;
}
}  // namespace

int saverMessageBox(const char* cp932Text, const char* cp932Caption, unsigned style) {
    std::vector<wchar_t> text = widenCodePage932(cp932Text);
    std::vector<wchar_t> caption = widenCodePage932(cp932Caption);
    return MessageBoxW(NULL, text.data(), caption.data(), style);
}
#else
int saverMessageBox(const char* cp932Text, const char* cp932Caption, unsigned style) {
    return MessageBoxA(NULL, cp932Text, cp932Caption, style);
}
#endif
