// The font and the placing of the launcher window's controls, both for the
// window's current DPI. Main thread only.
#pragma once
#include <windows.h>

// Control ids of the three buttons (the other four controls have id 0).
enum {
    ID_CHOOSE_ISO = 101,
    ID_CLOSE = 102,
    ID_OPEN_LOGS = 103,
};

// Makes message_font the system message font at the window's DPI and sets it
// on the six text controls. A failed query keeps the previous font.
void apply_message_font(HWND window);

// Moves and sizes the seven controls from the client size and DPI.
void layout_controls(HWND window);
