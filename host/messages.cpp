#include <vector>

#include "host/saver.h"

// The saver's messages, in code page 932 as the saver has always shown them.
// "パスワードを確認できません" / "設定値取得エラー"
const char cannotVerifyText[] =
    "\x83\x70\x83\x58\x83\x8f\x81\x5b\x83\x68\x82\xf0\x8a\x6d\x94\x46\x82\xc5\x82\xab\x82\xdc"
    "\x82\xb9\x82\xf1";
const char settingErrorCaption[] = "\x90\xdd\x92\xe8\x92\x6c\x8e\xe6\x93\xbe\x83\x47\x83\x89\x81\x5b";
// "ウィンドウが作成できません" / "初期化エラー"
const char windowFailText[] =
    "\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x82\xaa\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc"
    "\x82\xb9\x82\xf1";
const char initErrorCaption[] = "\x8f\x89\x8a\xfa\x89\xbb\x83\x47\x83\x89\x81\x5b";
// "MPR.DLLが見つかりません"
const char mprMissingText[] =
    "MPR.DLL\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1";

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
