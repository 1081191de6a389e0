// One launcher per release folder: a second start from the same folder
// (one double-click too many) hands over to the launcher already running
// there instead of building or starting the game a second time.
#pragma once
#include <windows.h>

// Claims install_dir for this launcher. Returns 1 when no other launcher runs
// from it (or when that cannot be told). Else returns 0 after handing over
// to the one that does: its window comes to the front when it has one;
// otherwise, unless batch, the player is told. Logs what it found.
int claim_release_folder();

// Makes the launcher window known to later starts from this folder; null
// when it goes.
void publish_launcher_window(HWND window);
