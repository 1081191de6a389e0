// The launcher window's taskbar button: the progress of a run, its outcome,
// and a flash when a run ends behind other windows. The taskbar's interface
// (and COM with it) is loaded only once the taskbar has made the button.
// Main thread only.
#pragma once
#include "window/taskbar_state.h"
#include <windows.h>
#include <shobjidl.h>

// Registers the taskbar's "TaskbarButtonCreated" message for window, and
// lets it through when the launcher runs elevated and the taskbar does not.
void watch_taskbar_button(HWND window);

// Whether message is "TaskbarButtonCreated".
int is_taskbar_button_created(UINT message);

// The taskbar made the window's button, or made it again after Explorer
// restarted: opens the taskbar list on first use and shows the current view.
void on_taskbar_button_created(HWND window);

// Makes view the button's view: shown at once when the button exists, else
// when it comes. Only what changed is sent.
void show_taskbar_view(taskbar_view view);

// Flashes the button until the window is activated, unless the window or a
// box it owns is in the foreground.
void flash_if_in_background(HWND window);

// Releases the taskbar list and COM; when the window is destroyed.
void close_taskbar_button();

// The calls that reach outside, through pointers so that a test can stand in
// for them; the launcher never changes them.
struct taskbar_button_seams {
    ITaskbarList3* (*open_list)();             // COM loaded and the list ready; null when there is none
    void (*close_list)(ITaskbarList3* list);   // releases the list (may be null) and unloads COM
    HWND (WINAPI* foreground_window)();
    BOOL (WINAPI* flash_window)(PFLASHWINFO info);
};
extern taskbar_button_seams taskbar_seams;
