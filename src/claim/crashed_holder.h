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
// none yet, and the log says so. A crash marker that is there but cannot be
// read (another object of its name, one we may not read, one that holds no
// mark) leaves open whether the holder crashed: then nothing is sent or
// brought forward either, the log says why, and the player is told that the
// launcher runs (unless --batch). Returns 1 when the holder was answered so
// (its lines logged), 0 when it has not crashed.
int answered_crashed_holder(const lock_record* holder);

// SendMessageTimeoutW for the hand-over's WM_COPYDATA, given up at once
// when the receiving launcher crashes meanwhile (the send's own time limit
// would be waited out otherwise): then it fails with ERROR_TIMEOUT.
LRESULT WINAPI send_unless_crashed(HWND window, UINT message, WPARAM w, LPARAM l, UINT flags, UINT timeout,
                                   PDWORD_PTR answer);

// The pause between two looks at the crashed launcher: the in-process tests
// make it longer than asked, as a coarse timer or a starved machine does.
struct crashed_holder_seams {
    void(WINAPI* sleep)(DWORD);
};
extern crashed_holder_seams holder_check_seams;
