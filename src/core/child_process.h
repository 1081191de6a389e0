// What the launcher's children (the setup script and the game) get from it:
// standard input, one handle for both output streams, and nothing else.
#pragma once
#include <windows.h>
#include <stdio.h>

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

// _wfopen for the launcher's own use: the stream's handle is never inherited.
FILE* open_own_file(const wchar_t* path, const wchar_t* mode);
