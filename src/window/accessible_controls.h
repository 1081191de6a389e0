// What a screen reader and the keyboard need of the launcher window's
// controls, beyond what the controls bring themselves:
// - the progress bar and the output pane answer MSAA (WM_GETOBJECT) with the
//   standard object of their class under a name of their own, "Build
//   progress" and "Setup output" (else the bar has none and the pane takes
//   the status line's text, by the platform's labelling rule), and the bar
//   gives its percentage as its value;
// - the status label is a polite live region (window/status_announcer.h
//   announces its changes);
// - in the output pane, Tab, Shift+Tab, Enter and Esc belong to the window's
//   dialog-style keys, the arrows and paging keys move through the text, and
//   Ctrl+A selects all of it (Ctrl+C copies, as in any edit control).
// Main thread only.
#pragma once

// Once the seven controls exist.
void make_controls_accessible();
