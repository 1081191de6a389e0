// What a screen reader and the keyboard need of the launcher window's
// controls, beyond what the controls bring themselves:
// - the progress bar and the output pane have names of their own, "Build
//   progress" and "Setup output" (else the bar has none and the pane takes
//   the status line's text, by the platform's labelling rule): given to
//   their own objects through the platform's annotation service
//   (window/control_annotations.h), or, where it takes no name (Wine), in
//   the answer to WM_GETOBJECT, the standard object of their class wrapped
//   under that name, the bar's with its percentage as its value;
// - the status label is a polite live region (window/status_announcer.h
//   announces its changes);
// - in the output pane, Tab, Shift+Tab, Enter and Esc belong to the window's
//   dialog-style keys, the arrows and paging keys move through the text, and
//   Ctrl+A selects all of it (Ctrl+C copies, as in any edit control).
// Main thread only.
#pragma once

// Once the seven controls exist: loads COM on the window's thread.
void make_controls_accessible();

// When the window goes (WM_DESTROY, its controls still there): every object
// that a screen reader still holds is disconnected (it answers
// RPC_E_DISCONNECTED from then on), the annotations are taken back, and COM
// is unloaded from the thread, which then waits for the game taking no
// calls.
void release_accessible_objects();
