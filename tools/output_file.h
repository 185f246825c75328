// Where maze-render's image files go. A new name or a regular file is
// written under a temporary name beside it and renamed over it once
// complete, so a failed run leaves neither a partial image nor a damaged
// earlier one. A symbolic link is followed: the file it leads to is
// replaced, the link stays. A FIFO or a character device (a terminal,
// /dev/null) is written to directly, never replaced; a FIFO must have a
// reader already. A folder, a socket or a block device is refused.
#pragma once
#include <cstddef>
#include <string>

struct OutputFile {
    std::string path;     // the name given, for messages
    std::string target;   // where the image ends up, links followed
    std::string partial;  // the temporary name; empty when written directly
    int descriptor = -1;  // open for writing; the image writer closes it
    int slot = -1;        // its place among the files removed on a signal
};

// Opens the file for writing. 1 on success; 0 with a one-line reason in
// message, and nothing left behind.
int openOutputFile(const char* path, OutputFile* file, char* message, size_t messageSize);

// Once the writer has closed the descriptor: puts the finished image in
// place. 1 on success; 0 with the reason in message, the temporary file
// removed.
int finishOutputFile(OutputFile* file, char* message, size_t messageSize);

// A failed image: removes the temporary file. The descriptor must be closed.
void discardOutputFile(OutputFile* file);

// Closes the descriptor, for a writer that could not take it over.
void closeOutputDescriptor(OutputFile* file);

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary files of the
// images being written and then end the process as the signal would. A
// signal ignored at this moment (SIGHUP under nohup) stays ignored.
void removeOutputFilesOnStopSignals();
