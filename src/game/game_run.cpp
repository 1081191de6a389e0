#include "game/game_run.h"
#include "game/recordings.h"
#include "core/child_process.h"
#include "core/exit_status.h"
#include "core/fresh_file.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/message_box.h"
#include "lang/reading_direction.h"
#include "core/release_paths.h"
#include "lang/ui_text.h"
#include <stdio.h>
#include <string.h>

enum {
    command_line_chars = 276,
    reported_text_chars = 700,
    stop_report_chars = 2000,
    start_failure_chars = 600,
};

void scan_stop_reason(const wchar_t* play_log, stop_lines* out)
{
    static char tail[play_log_tail_bytes + 1];   // main thread only, one run per process
    memset(tail, 0, sizeof tail);
    memset(out, 0, sizeof *out);
    long long n = play_log[0] ? read_own_file(play_log, tail, play_log_tail_bytes, play_log_tail_start) : -1;
    if (n < 0)
        return;
    tail[n] = '\0';
    scan_stop_lines(tail, out);
}

// The game's environment: the launcher's own plus the settings file and,
// unless the player set one, the pad recording mode.
static void set_game_environment()
{
    SetEnvironmentVariableW(L"LV_INI", L"..\\lv.ini");
    if (GetEnvironmentVariableW(L"LV_PADREC", nullptr, 0) == 0)
        SetEnvironmentVariableW(L"LV_PADREC", L"auto");
}

static void close_if_valid(HANDLE h)
{
    if (h != INVALID_HANDLE_VALUE && h != nullptr)
        CloseHandle(h);
}

static int report_start_failure(DWORD error)
{
    report_text<IDS_GAME_NOT_STARTED>(start_failure_chars, MB_ICONERROR | MB_SETFOREGROUND, error);
    return exit_failure;
}

// The play log of this start, created afresh, or NUL when it cannot be
// created (*written is then 0): the game runs all the same, but its output
// goes nowhere and nothing is read back from an older file.
static HANDLE open_game_output(const wchar_t* play_log, int* written)
{
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE log = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_FILENAME_EXCED_RANGE;
    if (play_log[0]) {
        // Never the file that a link at its name leads to (the rotation
        // leaves the name in place when it cannot move it).
        log = create_fresh_file(play_log, GENERIC_WRITE, FILE_SHARE_READ, &inheritable);
        error = GetLastError();
    }
    *written = log != INVALID_HANDLE_VALUE;
    if (*written)
        return log;
    log_printf(L"cannot create the game's log %ls (Windows error %lu); its output is discarded", rel::play_log,
               error);
    return open_nul_output();
}

// Starts the game with its output in the play log and waits for its end.
// Returns 1 with its exit status in *status, or 0 with the Windows error in
// *status when it could not be started. *log_written tells whether the play
// log holds this start's output.
static int start_and_wait(const wchar_t* game, const wchar_t* work_dir, const wchar_t* play_log,
                          DWORD* status, int* log_written)
{
    HANDLE log = open_game_output(play_log, log_written);
    set_game_environment();
    HANDLE nul = open_nul_input();

    wchar_t command_line[command_line_chars];
    format_text(command_line, command_line_chars, L"\"%ls\" -q", game);
    log_printf(L"starting the game: %ls", command_line);

    // The game stays out of setup_job: nothing the launcher does may end it.
    PROCESS_INFORMATION process = {};
    int started = start_child(game, command_line, CREATE_NO_WINDOW, work_dir, nul, log, &process);
    DWORD error = GetLastError();
    close_if_valid(log);
    close_if_valid(nul);
    if (!started) {
        *status = error;
        return 0;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    *status = exit_code;
    return 1;
}

// Logs how the game ended and tells the player unless it was a normal end.
// lines is null when the play log does not hold this start's output: the
// exit status alone then decides.
static int report_end(DWORD exit_code, const stop_lines* lines)
{
    log_printf(L"the game ended: exit status 0x%lx", exit_code);
    const char* reported = nullptr;
    unsigned reported_id = 0;   // a text of our own in place of the log's
    if (!lines) {
        if (exit_code == 0)
            return exit_ok;
        reported_id = IDS_PLAY_LOG_NOT_WRITTEN;
    } else {
        if (lines->reason[0])
            log_raw(lines->reason);
        reported = lines->crash;
        if (!reported[0]) {
            if (exit_code == 0 && strcmp(lines->reason, "window closed") == 0)
                return exit_ok;
            if (lines->reason[0])
                reported = lines->reason;
            else
                reported_id = IDS_NO_REASON;
        }
    }
    wchar_t text[reported_text_chars];
    if (reported_id || MultiByteToWideChar(CP_UTF8, 0, reported, -1, text, reported_text_chars) <= 0)
        text[0] = L'\0';
    text[reported_text_chars - 1] = L'\0';

    // The log keeps the report in English; the player reads it in the chosen language.
    wchar_t logged[stop_report_chars], shown[stop_report_chars + report_text_slack];
    format_text(logged, stop_report_chars, ui_format_english<IDS_GAME_STOPPED>(), exit_code,
                reported_id ? ui_text_english(reported_id) : text, launcher_state.install_dir);
    format_shown(shown, stop_report_chars + report_text_slack, ui_format<IDS_GAME_STOPPED>(), exit_code,
                reported_id ? ui_text(reported_id) : text, launcher_state.install_dir);
    report_message_shown(logged, shown, MB_ICONWARNING | MB_SETFOREGROUND);
    return exit_game_stopped;
}

// Moves the last session's play log aside. A log that cannot be moved (a
// process of that session still holds it, say) is logged; a missing one is
// the normal first start.
static void rotate_play_log(const wchar_t* play_log, const wchar_t* prev_log)
{
    if (!play_log[0] || !prev_log[0])
        return;
    if (MoveFileExW(play_log, prev_log, MOVEFILE_REPLACE_EXISTING))
        return;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        log_printf(L"cannot rotate the game's log %ls (Windows error %lu)", rel::play_log, error);
}

int run_game()
{
    // A path that does not fit stays empty and its step is left out; the
    // core refuses install folders that deep, so this is only a safety net.
    wchar_t game[path_chars], work_dir[path_chars], play_log[path_chars], prev_log[path_chars];
    int game_fits = form_path(game, rel::game_exe) & form_path(work_dir, rel::bin);
    form_path(play_log, rel::play_log);
    form_path(prev_log, rel::play_prev_log);

    rotate_play_log(play_log, prev_log);
    prune_recordings();
    if (!game_fits)
        return report_start_failure(ERROR_FILENAME_EXCED_RANGE);

    DWORD status = 0;
    int log_written = 0;
    if (!start_and_wait(game, work_dir, play_log, &status, &log_written))
        return report_start_failure(status);

    // Only a log that this start wrote tells why the game ended.
    if (!log_written)
        return report_end(status, nullptr);
    stop_lines lines;
    scan_stop_reason(play_log, &lines);
    return report_end(status, &lines);
}
