// Starting the built game, waiting for it and reporting how it stopped.
#pragma once
#include "game/stop_scan.h"

// Runs bin\lvboot.exe and waits. Returns 0 when it ended normally, 1 when it
// could not be started, 2 when it stopped unexpectedly (both already reported).
int run_game();

// Reads the last bytes of the play log and finds the stop reason and the
// crash text in them. Both stay empty when the log cannot be read or when
// play_log is empty (a path that did not fit).
void scan_stop_reason(const wchar_t* play_log, stop_lines* out);
