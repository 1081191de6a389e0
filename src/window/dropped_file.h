// Files dropped on the launcher window from Explorer.
#pragma once
#include <windows.h>
#include <shellapi.h>

// Lets the window take dropped files. Its message filter stays as Windows
// sets it: a launcher that runs as administrator takes no drop from the
// player's Explorer (any program of the player could send one), nor a disc
// image dropped on Lornvale.exe: that reaches it only through a second
// start as elevated as itself (window/handed_image.h).
void accept_dropped_files(HWND window);

// The one file of a drop into out (cap characters). Returns 0 when the drop
// holds more than one item, a folder, or a path that does not fit. Does not
// release the drop.
int dropped_file(HDROP drop, wchar_t* out, UINT cap);
