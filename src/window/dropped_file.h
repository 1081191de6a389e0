// Files dropped on the launcher window from Explorer.
#pragma once
#include <windows.h>
#include <shellapi.h>

// Lets the window take dropped files, also when the launcher runs elevated
// and Explorer does not.
void accept_dropped_files(HWND window);

// The one file of a drop into out (cap characters). Returns 0 when the drop
// holds more than one item, a folder, or a path that does not fit. Does not
// release the drop.
int dropped_file(HDROP drop, wchar_t* out, UINT cap);
