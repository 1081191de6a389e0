// The launcher's exit statuses. Values only grow; never renumber one.
#pragma once

enum launcher_exit_status {
    exit_ok = 0,                // the game ended normally, or --no-start with a current build
    exit_failure = 1,           // setup not started or not finished, no build, game not started
    exit_game_stopped = 2,      // the game stopped unexpectedly (reported to the player)
    exit_folder_unusable = 4,   // install folder not plain, too long, not writable, or no engine
    // In batch mode a failed setup script's own non-zero status is passed through as is.
};
