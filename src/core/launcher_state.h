// The launcher's one process-wide record. Everything that more than one
// subsystem needs lives here; it is zero at start and never freed.
#pragma once
#include <windows.h>
#include <stdio.h>

enum {
    install_dir_chars = 260,
    release_version_chars = 64,
    iso_path_chars = 32768,   // any path a command line can hold, with its terminator
    error_text_chars = 2048,
    path_chars = 260,   // every path formed beneath install_dir
};

struct launcher_state_record {
    wchar_t install_dir[install_dir_chars];        // no trailing backslash
    wchar_t release_version[release_version_chars];
    wchar_t iso_path[iso_path_chars];              // empty when none
    int batch;
    int no_start;
    int force_setup;
    FILE* log_file;                                // launcher log, or null
    HANDLE setup_job;                              // kill-on-close job, or null
    // The running setup script when setup_job could not take it (or there is
    // no job): kept so that it can still be ended. Main thread only; null
    // otherwise.
    HANDLE setup_loose_process;
    wchar_t error_text[error_text_chars];          // reason of the last setup failure

    // Setup run flags: touched on the main thread only.
    int setup_running;
    int setup_done;
    int setup_need_iso;

    // The launcher window and its controls; null in batch runs.
    HWND main_window;
    HWND intro_label;
    HWND choose_button;
    HWND open_logs_button;
    HWND close_button;
    HWND status_label;
    HWND progress_bar;
    HWND output_pane;
    HFONT message_font;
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
