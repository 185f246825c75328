// Cases of the host's behaviour shared by the suite on our platform layer and
// the suite on the real Windows interfaces, so that both check the same rules.
#pragma once
#include <climits>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "host/winapi.h"

namespace hostCases {

// The window handle a case expects to be the foreground window.
const intptr_t useForeground = -999;

struct ParseCase {
    const char* text;
    int result;
    int16_t mode;     // expected mode; for result 1 the mode must stay as it was
    intptr_t parent;  // expected handle value, or useForeground
};

inline const ParseCase parseCases[] = {
    {"/p 1234", 0, 1, 1234},
    {"/p1234", 0, 1, 1234},
    {"/c:1234", 0, 0, useForeground},
    {"/s", 0, 2, useForeground},
    {"/S /p 55", 0, 1, 55},
    {"/a /c", 0, 0, useForeground},
    {"x-saver", 0, 2, useForeground},
    {"", 0, 0, 0},
    {"/x", 1, 7, 0},
    {"hello", 1, 7, 0},
    {"/p 55 /p 66", 0, 1, 55},
    {"/a 77", 0, 3, 77},
    {"/a", 0, 3, useForeground},
    {"-P \t +42", 0, 1, 42},
    {"-C 9", 0, 0, 9},
    {"/A 3", 0, 3, 3},
    {"/p -5", 0, 1, -5},
    {"/p 0", 0, 1, useForeground},
    {"/p 99999999999999999999999", 0, 1, INT32_MAX},
    {"/p -99999999999999999999999", 0, 1, INT32_MIN},
    {"/p 2147483648", 0, 1, INT32_MAX},
    {"/p -2147483648", 0, 1, INT32_MIN},
    // Where several switches are given, the one found first decides, and
    // with it the number read after it: the modes in the order configure,
    // preview, full screen, change password; within a mode "-" before "/",
    // and lower case before upper case.
    {"/s /c 7", 0, 0, 7},
    {"/a 3 /s 4", 0, 2, 4},
    {"/p 5 -p 6", 0, 1, 6},
    {"-P 5 -p 6", 0, 1, 6},
    {"/P 5 /p 6", 0, 1, 6},
    {"-S 5 /s 6", 0, 2, 5},
};

// The command line in quotes, a tab shown as \t.
inline void PrintTo(const ParseCase& test, std::ostream* out) {
    *out << '"';
    for (const char* c = test.text; *c; ++c) {
        if (*c == '\t')
            *out << "\\t";
        else
            *out << *c;
    }
    *out << '"';
}

// Each case: the saved cursor, the moves sent (client = screen coordinates
// for the full-screen window) after creation, and whether the last one asks
// to close.
struct MoveCase {
    const char* name;
    int savedX, savedY;
    std::vector<std::pair<int, int>> moves;
    bool closes;
};

inline std::vector<std::pair<int, int>> sixFarThen(int x, int y) {
    std::vector<std::pair<int, int>> moves(6, {600, 400});
    moves.push_back({x, y});
    return moves;
}

inline const MoveCase moveCases[] = {
    {"six far moves ignored", 100, 100, std::vector<std::pair<int, int>>(6, {600, 400}), false},
    {"seventh 4 right 4 below", 100, 100, sixFarThen(104, 104), true},
    {"seventh 4 left 4 above", 100, 100, sixFarThen(96, 96), true},
    {"3 right", 100, 100, sixFarThen(103, 104), false},
    {"3 below", 100, 100, sixFarThen(104, 103), false},
    {"3 above", 100, 100, sixFarThen(97, 50), false},
    {"200 right same height", 100, 100, sixFarThen(300, 100), false},
    {"200 below same x", 100, 100, sixFarThen(100, 300), false},
    {"both far", 100, 100, sixFarThen(300, 300), true},
    {"distance low 16 bits negative", 0, 0, sixFarThen(40000, 40000), false},
    {"distance 32767", 0, 0, sixFarThen(32767, 32767), true},
};

inline void PrintTo(const MoveCase& test, std::ostream* out) { *out << test.name; }

// Input messages on a saver window: which of them ask a full-screen saver to
// close. A preview ignores them all.
struct InputCase {
    const char* name;
    UINT message;
    bool closesFullScreen;
};

inline const InputCase inputCases[] = {
    {"key down", WM_KEYDOWN, true},
    {"system key down", WM_SYSKEYDOWN, true},
    {"left button down", WM_LBUTTONDOWN, true},
    {"right button down", WM_RBUTTONDOWN, true},
    {"key up", WM_KEYUP, false},
    {"system key up", WM_SYSKEYUP, false},
    {"left button up", WM_LBUTTONUP, false},
    {"right button up", WM_RBUTTONUP, false},
    {"middle button down", WM_MBUTTONDOWN, false},
    {"wheel", WM_MOUSEWHEEL, false},
    {"character", WM_CHAR, false},
};

inline void PrintTo(const InputCase& test, std::ostream* out) { *out << test.name; }

// Whether the password component is asked before a full-screen close, and
// what it answers.
enum Dialog { noDialog, dialogAccepts, dialogRefuses };

// The value ScreenSaveUsePassword under HKEY_CURRENT_USER\Control Panel\desktop
// and the decision it leads to. A missing value, or one of up to four bytes
// that are all zero (zero-filled to four), means no password: the saver
// closes without asking. Any other value, a longer one included, means a
// password is in use and the component decides. The type is the one written
// where the registry keeps types; it is never looked at.
struct SettingCase {
    const char* name;
    bool present;
    DWORD type;
    std::vector<uint8_t> bytes;
    Dialog dialog;  // whether the component is asked, and its answer
    int result;     // 0 closes, 1 stays open
};

inline const SettingCase settingCases[] = {
    {"missing value closes", false, REG_NONE, {}, noDialog, 0},
    {"four zero bytes close", true, REG_DWORD, {0, 0, 0, 0}, noDialog, 0},
    {"empty value closes", true, REG_BINARY, {}, noDialog, 0},
    {"short zero value closes", true, REG_BINARY, {0, 0}, noDialog, 0},
    {"three zero bytes close", true, REG_BINARY, {0, 0, 0}, noDialog, 0},
    {"one accepted", true, REG_DWORD, {1, 0, 0, 0}, dialogAccepts, 0},
    {"one refused", true, REG_DWORD, {1, 0, 0, 0}, dialogRefuses, 1},
    {"high byte set", true, REG_DWORD, {0, 0, 0, 1}, dialogRefuses, 1},
    {"one byte one", true, REG_BINARY, {1}, dialogRefuses, 1},
    {"three bytes, last set", true, REG_BINARY, {0, 0, 1}, dialogRefuses, 1},
    {"four bytes all set", true, REG_DWORD, {0xff, 0xff, 0xff, 0xff}, dialogAccepts, 0},
    {"four bytes, third set", true, REG_DWORD, {0, 0, 0x80, 0}, dialogRefuses, 1},
    // The text "0" has a nonzero byte, with or without its terminator.
    {"digit zero alone is set", true, REG_BINARY, {'0'}, dialogAccepts, 0},
    {"text zero accepted", true, REG_SZ, {'0', 0}, dialogAccepts, 0},
    {"text zero refused", true, REG_SZ, {'0', 0}, dialogRefuses, 1},
    // Longer than four bytes: the value exists, so a password is in use.
    {"five zero bytes ask", true, REG_BINARY, {0, 0, 0, 0, 0}, dialogRefuses, 1},
    {"five bytes, one set", true, REG_BINARY, {1, 0, 0, 0, 0}, dialogRefuses, 1},
    {"five bytes accepted", true, REG_BINARY, {0, 0, 0, 0, 1}, dialogAccepts, 0},
    {"long text asks", true, REG_SZ, {'1', '2', '3', '4', '5', 0}, dialogAccepts, 0},
    {"long value, first byte set", true, REG_BINARY, {'1', 0, 0, 0, 0, 0, 0, 0}, dialogAccepts, 0},
    {"64 zero bytes ask", true, REG_BINARY, std::vector<uint8_t>(64, 0), dialogRefuses, 1},
};

inline void PrintTo(const SettingCase& test, std::ostream* out) { *out << test.name; }

}  // namespace hostCases
