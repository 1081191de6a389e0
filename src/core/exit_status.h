// The launcher's exit statuses, each with where it is chosen. Values only
// grow; never renumber one.
#pragma once

enum launcher_exit_status {
    // The game ended normally (game/game_run.cpp: status 0 and "window
    // closed"), --no-start with a current build (core/launcher_main.cpp), or
    // a second start whose disc image the running launcher's window took
    // (core/second_start.cpp).
    exit_ok = 0,
    // core/launcher_main.cpp: setup not started or not finished, no build
    // after it, a disc image path too long; game/game_run.cpp: the game could
    // not be started; core/second_start.cpp: another launcher runs from this
    // folder (its window came to the front, or the player was told) and did
    // not take a disc image.
    exit_failure = 1,
    // game/game_run.cpp: the game stopped unexpectedly (reported to the player).
    exit_game_stopped = 2,
    // core/launcher_main.cpp: the install folder's path is not plain or too
    // long, the folder cannot be written, or the engine folder is missing.
    exit_folder_unusable = 4,
    // In batch mode a failed setup script's own non-zero status is passed
    // through as is (core/launcher_main.cpp). A crash of the launcher itself
    // ends it with the exception code (core/crash_report.cpp).
};
