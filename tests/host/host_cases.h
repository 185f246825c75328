// Cases of the host's behaviour shared by the suite on our platform layer and
// the suite on the real Windows interfaces, so that both check the same rules.
#pragma once
#include <climits>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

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
};

inline void PrintTo(const ParseCase& test, std::ostream* out) { *out << '"' << test.text << '"'; }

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

}  // namespace hostCases
