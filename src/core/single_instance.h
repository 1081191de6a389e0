// One launcher per release folder: a second start from the same folder
// (one double-click too many) hands over to the launcher already running
// there instead of building or starting the game a second time. The rule is
// tied to the folder itself: the launcher that owns it holds the folder's
// lock file open, without write or delete sharing, for its whole life. Any
// path to the folder (another drive letter, a share, a junction) meets the
// same file; only someone who can write into the folder can hold it; and a
// killed launcher's handle closes with it, so a file left behind blocks
// nothing.
#pragma once
#include <windows.h>

// Claims install_dir for this launcher, before anything else is written
// into the folder. Returns 1 when this launcher now holds the folder, or
// when that cannot be told: then *error is the Windows error to log once
// the log is open (0 when held). Else returns 0 after handing over to the
// launcher that holds it, with the exit status in *status: its window comes
// to the front when it has one (not with --batch), and takes our disc image
// when we were given one and it waits for one (then 0, else 1); without a
// window, unless --batch, the player is told. This start never opens the
// log as its own: its lines go in with one write (log_lines_aside).
int claim_release_folder(DWORD* status, DWORD* error);

// Makes the launcher window known to later starts from this folder; null
// when it goes.
void publish_launcher_window(HWND window);

// Tells whether process_id is another process whose program lies in the
// folder that this launcher holds: its folder's lock file is the one we
// hold. A second start from the same folder is one.
int runs_from_our_folder(DWORD process_id);
