// Windows, dialogs and boxes in the reading direction of the language in
// use: mirrored, right to left, for a language that reads so. Main thread.
#pragma once
#include <windows.h>

// Sets the process's default layout to the language's direction, so that
// every top-level window and dialog it creates from now on (the open-file
// dialog among them) is mirrored for a right-to-left language. Called before
// the first window or box; user32 is loaded only then.
void follow_reading_direction();

// The extended styles of the launcher window for the language: mirrored,
// with its children mirrored one by one (window_child_ex_style), so that the
// output pane keeps the script's left-to-right text and its scroll bar.
DWORD window_ex_style();
DWORD window_child_ex_style(HWND window);

// The style flags of a message box for the language: its text read and
// aligned right to left.
UINT box_reading_style();
