// Moving the freshly written lv.ini.tmp into place as lv.ini.
#pragma once
#include <windows.h>

// Moves temp to path, never over an existing file, written through. A move
// that another program blocks for a moment (a sharing violation, or access
// denied) is tried again with the pauses of settings/move_backoff.h. Returns
// 0 with GetLastError() set when it failed.
int move_settings_into_place(const wchar_t* temp, const wchar_t* path);

// The move itself; a test makes it fail. The launcher never changes it.
extern BOOL(WINAPI* move_settings_file)(LPCWSTR from, LPCWSTR to, DWORD flags);
