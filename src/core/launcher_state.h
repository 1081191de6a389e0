// The launcher's one process-wide record. Everything that more than one
// subsystem needs lives here; it is zero at start and never freed.
#pragma once
#include <windows.h>

enum {
    install_dir_chars = 260,
    release_version_chars = 64,
    iso_path_chars = 32768,   // any path a command line can hold, with its terminator
    error_text_chars = 2048,
    path_chars = 260,   // every path formed beneath install_dir
};

// Who writes each field, and when. Unless a field says otherwise, only the
// main thread touches it. The setup reader thread (setup/setup_reader.h)
// reads batch, setup_job and main_window, all fixed before it starts, and
// writes nothing here.
struct launcher_state_record {
    // Set by the run sequence at start (launcher_main), fixed from then on.
    wchar_t install_dir[install_dir_chars];        // no trailing backslash
    wchar_t release_version[release_version_chars];
    wchar_t iso_path[iso_path_chars];              // from the command line; empty when none
    int batch;                                     // read by the reader thread
    int no_start;
    int force_setup;
    HANDLE log_file;                               // launcher log, or null; open for the process's life (the main thread writes it, and the setup reader a window run's output lines)
    volatile LONG crashed;                         // set by the crash report (crash/crash_report.h) on any
                                                   // thread; the window then does nothing of its own
    HANDLE setup_job;                              // kill-on-close job, or null; the reader thread ends
                                                   // what an exited script left in it

    // Set by start_setup when the job cannot take the script (or there is
    // none), so that it can still be ended; let go when the run's end
    // arrives (setup/setup_job.h). Null otherwise.
    HANDLE setup_loose_process;
    // The reason of the last setup failure: cleared by start_setup, set by
    // start_setup's failures and by "@error " lines (handle_setup_line).
    wchar_t error_text[error_text_chars];
    // The same reason as the player reads it, when it is one of start_setup's
    // own (in the chosen language; error_text keeps it in English for the
    // log); empty when error_text is the script's own text, shown as it is.
    // Set and cleared with error_text.
    wchar_t error_shown[error_text_chars];

    // Setup run flags: start_setup clears them and sets setup_running;
    // handle_setup_line sets setup_done and setup_need_iso; the window clears
    // setup_running when the run's end arrives.
    int setup_running;
    int setup_done;
    int setup_need_iso;

    // The launcher window and its controls, set when the window is created
    // (window/launcher_window.h); null in batch runs. They stay set once the
    // window is destroyed (IsWindow tells). The reader thread posts its
    // wake-ups to main_window.
    HWND main_window;
    HWND intro_label;
    HWND choose_button;
    HWND open_logs_button;
    HWND close_button;
    HWND status_label;
    HWND progress_bar;
    HWND output_pane;
    HFONT message_font;                            // set with the window and on each DPI change
};

extern launcher_state_record launcher_state;

// Forms "install_dir\relative" into out (path_chars). Returns 0 when the
// result would not fit; out is then empty, so a cut path never reaches a
// file operation.
int form_path(wchar_t* out, const wchar_t* relative);

// The folder of our own executable (its path without the last backslash and
// what follows) into folder, cap characters. Returns 0 when the path could not
// be read whole; folder then holds what was read.
int read_module_folder(wchar_t* folder, DWORD cap);
