// Every status a process of Lornvale.exe ends with, each with where it is
// chosen: the launcher's own, and those of the copy that runs the Vulkan
// probe. Values only grow; never renumber one. Pure: the tests include it.
#pragma once

enum launcher_exit_status : unsigned {
    // The game ended normally (game/game_run.cpp: status 0 and "window
    // closed"), --no-start with a current build (core/launcher_main.cpp), or
    // a second start whose disc image the running launcher's window took
    // (claim/second_start.cpp).
    exit_ok = 0,
    // core/launcher_main.cpp: setup not started or not finished, no build
    // after it, a disc image path too long; game/game_run.cpp: the game could
    // not be started; claim/second_start.cpp: another launcher runs from this
    // folder (its window came to the front, or the player was told) and did
    // not take a disc image.
    exit_failure = 1,
    // window/session_end.cpp: the Windows session ended during a build; the
    // build was stopped. To a caller it is a build that did not finish, so it
    // shares exit_failure's value; the name says which end it was.
    exit_session_ended = exit_failure,
    // game/game_run.cpp: the game stopped unexpectedly (reported to the player).
    exit_game_stopped = 2,
    // core/launcher_main.cpp: the install folder's path is not plain or too
    // long, the folder cannot be written, or the engine folder is missing.
    exit_folder_unusable = 4,
    // Not named, since they are not ours to choose: in batch mode a failed
    // setup script's own non-zero status is passed through as is
    // (core/launcher_main.cpp), and a crash of the launcher itself ends it
    // with the exception code, 0xC0000005 and the like (crash/crash_report.cpp).
};

// The copy of Lornvale.exe that runs the Vulkan probe (settings/vulkan_probe.cpp)
// ends with one of these; only the launcher that started it reads them
// (settings/probe_process.cpp). The answer itself is in the probe's section:
// a status alone is never taken for one.
enum probe_exit_status : unsigned {
    // The copy wrote its whole answer and ended itself at once.
    probe_exit_answered = 0,
    // The section named on its command line could not be opened or mapped,
    // or its own folder could not be read: no answer was written.
    probe_exit_no_section = 1,
    // ERROR_TIMEOUT: the launcher ended a copy that gave no answer within
    // probe_time_limit_ms (settings/probe_process.h).
    probe_exit_timed_out = 1460,
    // A copy that crashed ends with the exception code (0xC0000005 and the
    // like): every status from this one on is taken for a crash.
    probe_exit_first_crash_code = 0x80000000u,
};
