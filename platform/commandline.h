// The command-line text that a Windows GUI program's WinMain receives, made
// from the arguments of a Linux process.
#pragma once
#include <string>

// The whole command line: the arguments joined by single blanks, each one
// that is empty or holds blanks, tabs or quotes put in double quotes (inner
// quotes as \").
std::string joinCommandLine(int argc, const char* const* argv);

// The text after the program's name and the blanks that follow it: a name in
// double quotes runs to the closing quote, an unquoted one to the first
// character at or below the blank.
const char* commandLineTail(const char* commandLine);
