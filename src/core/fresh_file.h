// A file that the launcher creates in its folder (the play log, lv.ini's
// temporary file, the crash dump's) is a new file of its own: never another
// file reached through a link at its name, which it would cut and fill.
#pragma once
#include <windows.h>

// Creates path as a new, empty file (CREATE_NEW, a reparse point at the
// name opened as itself, never followed). A name already there (a file left
// over, a hard link, a symbolic link or another reparse point) is removed
// first, which leaves what it leads to as it is. Returns the handle, or
// INVALID_HANDLE_VALUE with GetLastError() set (the removal's error when the
// name could not be removed).
HANDLE create_fresh_file(const wchar_t* path, DWORD access, DWORD sharing, SECURITY_ATTRIBUTES* attributes);
