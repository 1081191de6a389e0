// What the platform's annotation service (IAccPropServices) tells screen
// readers about the window's controls: a name for a control's own accessible
// object, and the status line as a polite live region. The control's own
// object stays in place, so Windows' UI Automation proxy for it (an edit
// control read by line and word) keeps working; only where the service does
// not take a name (Wine's is a stub) does the control answer WM_GETOBJECT
// with an object of ours (window/accessible_controls.h). Main thread only,
// with COM loaded on it.
#pragma once
#include <windows.h>
#include <oleacc.h>

// Opens the service for the window's life; nothing when there is none.
void open_annotations();

// Gives the control's client object the name (a static text). Returns 1
// when the service took it, else 0.
int annotate_name(HWND control, const wchar_t* name);

// Marks the control as a polite live region (UI Automation's LiveSetting),
// where the service takes it.
void annotate_polite_live_region(HWND control);

// Takes back every annotation given and lets go of the service: the
// window goes.
void close_annotations();

// How the service is opened: CoCreateInstance of CLSID_AccPropServices. A
// test puts a service of its own in, one that takes the names or one that
// refuses them as Wine's does.
struct annotation_seams {
    IAccPropServices* (*open_service)();   // null when there is none
};
extern annotation_seams annotations_seams;
