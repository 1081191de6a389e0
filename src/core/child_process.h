// What the launcher's children (the setup script and the game) get from it:
// standard input, one handle for both output streams, and nothing else.
#pragma once
#include <windows.h>

// NUL opened for reading, inheritable so that it can be a child's standard
// input. INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE open_nul_input();

// NUL opened for writing, inheritable: output that goes nowhere.
// INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE open_nul_output();

// Starts application with command_line (written to, as CreateProcessW may)
// in folder, with input as its standard input and output as both its
// standard output and standard error. The child inherits these handles, which
// must be inheritable, and no other, whatever else is inheritable in the
// launcher at that moment. A null or invalid input or output leaves that
// stream unset. flags are CreateProcessW's creation flags. Returns 0 with the
// Windows error in GetLastError() when nothing was started.
int start_child(const wchar_t* application, wchar_t* command_line, DWORD flags, const wchar_t* folder,
                HANDLE input, HANDLE output, PROCESS_INFORMATION* started);

// Reads at most n bytes of the file at path into into: from its start, or,
// given start_at, from the byte that start_at picks for the file's size (-1
// when unknown). The file is opened for reading only, shared with its
// writers, and the handle is never inherited. Returns how many bytes were
// read, or -1 when the file cannot be opened.
long long read_own_file(const wchar_t* path, void* into, size_t n, long long (*start_at)(long long size));
