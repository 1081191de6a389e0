// A second start against a launcher of this folder that crashed
// (crash/crash_marker.h): nothing is asked of the crashed process's threads.
#pragma once
#include "claim/folder_lock_record.h"
#include <windows.h>

// Answers a second start when the holder has crashed, without a word to its
// threads: the one that crashed (the window's, maybe) takes no messages any
// more, so nothing is sent to its window, shown or brought forward there.
// The crash report's box, on a thread of its own, comes to the front
// instead (unless --batch); while the dump is still being written there is
// none yet, and the log says so. Returns 1 when the holder crashed (its
// line logged), 0 when it has not.
int answered_crashed_holder(const lock_record* holder);

// SendMessageTimeoutW for the hand-over's WM_COPYDATA, given up at once
// when the receiving launcher crashes meanwhile (the send's own time limit
// would be waited out otherwise): then it fails with ERROR_TIMEOUT.
LRESULT WINAPI send_unless_crashed(HWND window, UINT message, WPARAM w, LPARAM l, UINT flags, UINT timeout,
                                   PDWORD_PTR answer);
