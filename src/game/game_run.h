// Starting the built game, waiting for it and reporting how it stopped.
#pragma once

// Runs bin\lvboot.exe and waits. Returns 0 when it ended normally, 1 when it
// could not be started, 2 when it stopped unexpectedly (both already reported).
int run_game();

// Deletes the recording folders beyond the 20 newest that hold a pad.txt.
void prune_recordings();
