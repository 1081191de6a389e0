#include "core/launcher_main.h"
#include "core/build_check.h"
#include "core/child_process.h"
#include "crash/crash_report.h"
#include "core/exit_status.h"
#include "claim/folder_claim.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/options.h"
#include "core/program_name.h"
#include "core/release_paths.h"
#include "core/text.h"
#include "lang/ui_text.h"
#include "core/version_rules.h"
#include "game/game_run.h"
#include "settings/probe_request.h"
#include "settings/renderer_setting.h"
#include "settings/settings_file.h"
#include "settings/vulkan_probe.h"
#include "setup/keep_awake.h"
#include "setup/setup_start.h"
#include "window/launcher_window.h"
#include <shellapi.h>
#include <stdio.h>
#include <string.h>

enum {
    module_path_chars = 32768,   // the longest path Windows can hand us
    not_plain_message_chars = 660,
    not_writable_message_chars = 560,
    too_long_message_chars = 700,
};

static int is_existing_file(const wchar_t* path)
{
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A disc image path that would not fit iso_path whole: refused, never cut.
// (A command line holds no longer one.)
static int iso_path_too_long;
// The --language tag, when one was given.
static wchar_t language_by_hand[options_language_chars];
static int language_given;

// Reads the options into launcher_state. Returns 0, or the Windows error
// when the command line could not be split; the run then goes on as with no
// options. A line with nothing after the program name is not split at all:
// the splitter lives in shell32, which a start straight into the game then
// never loads.
static DWORD read_command_line()
{
    const wchar_t* line = GetCommandLineW();
    if (!has_arguments(line))
        return 0;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(line, &argc);
    if (!argv) {
        DWORD error = GetLastError();
        return error ? error : ERROR_INVALID_PARAMETER;
    }
    static launcher_options options;   // a path as long as a command line: kept off the stack
    options = launcher_options{};
    parse_options(argc, argv, &options, is_existing_file);
    LocalFree(argv);
    launcher_state.batch = options.batch;
    launcher_state.no_start = options.no_start;
    launcher_state.force_setup = options.force_setup;
    iso_path_too_long = options.iso_path_too_long;
    copy_text(launcher_state.iso_path, iso_path_chars, options.iso_path);
    language_given = options.language_given;
    copy_text(language_by_hand, options_language_chars, options.language);
    return 0;
}

static int is_plain(const wchar_t* text)
{
    for (; *text; ++text)
        if (*text > 0x7E)
            return 0;
    return 1;
}

static int open_log()
{
    wchar_t logs[path_chars], log_path[path_chars];
    if (!form_path(logs, rel::logs) || !form_path(log_path, rel::launcher_log))
        return 0;
    CreateDirectoryW(logs, nullptr);
    launcher_state.log_file = open_log_file(log_path);
    return launcher_state.log_file != nullptr;
}

// A folder so deep that some path beneath it would not fit: refused before
// any such path is formed. The message reaches the log when the log fits.
static int refuse_long_folder(const wchar_t* folder)
{
    if (copy_text(launcher_state.install_dir, install_dir_chars, folder))
        open_log();   // fails by itself when the log's path does not fit
    else
        launcher_state.install_dir[0] = L'\0';
    report_text<IDS_FOLDER_TOO_LONG>(too_long_message_chars, MB_ICONERROR, folder);
    return exit_folder_unusable;
}

static int read_release_version()
{
    wchar_t path[path_chars];
    char bytes[version_bytes_read + 1];
    long long n = form_path(path, rel::version_file) ? read_own_file(path, bytes, version_bytes_read, nullptr) : -1;
    if (n < 0)
        return 0;
    bytes[n] = '\0';
    size_t len = trim_version(bytes, (size_t)n);
    int units = 0;
    if (len > 0)
        units = MultiByteToWideChar(CP_UTF8, 0, bytes, (int)len, launcher_state.release_version,
                                    release_version_chars - 1);
    launcher_state.release_version[units > 0 ? units : 0] = L'\0';
    return 1;
}

static void create_setup_job()
{
    launcher_state.setup_job = CreateJobObjectW(nullptr, nullptr);
    if (!launcher_state.setup_job)
        return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(launcher_state.setup_job, JobObjectExtendedLimitInformation,
                            &limits, sizeof limits);
}

// Batch setup: the script runs to its end on this thread. Returns 1 when it
// succeeded; else 0 with the exit status to end with in *status (any 32-bit
// value, since a script's own failure status passes through).
static int run_batch_setup(int* status)
{
    keep_awake_for_setup(1);   // the script runs to its end inside start_setup
    int r = start_setup(launcher_state.iso_path);
    keep_awake_for_setup(0);
    // 0 also comes back from a script that ended with status -1000 (1000 plus
    // it wraps to 0); only a start that failed leaves setup_running clear.
    if (r == 0 && !launcher_state.setup_running) {
        log_printf(L"setup could not start: %ls", launcher_state.error_text);
        *status = exit_failure;
        return 0;
    }
    const wchar_t* need_image = launcher_state.setup_need_iso ? L"a disc image is needed " : L"";
    int script_status = (int)((unsigned)r - 1000u);
    if (script_status != 0 || !launcher_state.setup_done) {
        log_printf(L"setup failed (status %d): %ls%ls", script_status, need_image, launcher_state.error_text);
        *status = script_status != 0 ? script_status : (int)exit_failure;
        return 0;
    }
    probe_vulkan_and_write_settings();
    return 1;
}

int launcher_main(HINSTANCE instance)
{
    // DLLs that are not known DLLs (the open-file dialog and the shell load
    // many) come from the system folder only, never from the release folder.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // The Vulkan probe runs in a second copy of us: it never reaches the
    // folder checks, the log or the job.
    uint64_t probe_token = 0;
    if (read_probe_switch(GetCommandLineW(), &probe_token))
        return run_vulkan_probe(probe_token);

    DWORD split_error = read_command_line();
    // Before any box: even the first speaks the player's language.
    choose_ui_language(language_given ? language_by_hand : nullptr);

    static wchar_t folder[module_path_chars];
    read_module_folder(folder, module_path_chars);   // the longest path Windows has: never cut
    if (!is_plain(folder)) {
        report_text<IDS_FOLDER_NOT_PLAIN>(not_plain_message_chars, MB_ICONERROR, folder);
        return exit_folder_unusable;
    }
    if (wcslen(folder) > max_install_dir_chars(path_chars))
        return refuse_long_folder(folder);
    copy_text(launcher_state.install_dir, install_dir_chars, folder);

    // Before the log: a second start never writes it as its own.
    DWORD handed_over_status = exit_failure;
    folder_claim_failure claim_failure = {};
    if (!claim_release_folder(&handed_over_status, &claim_failure))
        return (int)handed_over_status;

    if (!open_log()) {
        report_text<IDS_FOLDER_NOT_WRITABLE>(not_writable_message_chars, MB_ICONERROR, launcher_state.install_dir);
        return exit_folder_unusable;
    }
    install_crash_report();
    if (!read_release_version()) {
        report_ui_text(MB_ICONERROR, IDS_ENGINE_MISSING);
        return exit_folder_unusable;
    }

    SYSTEM_INFO system;
    GetNativeSystemInfo(&system);
    log_printf(L"==== launcher %ls in %ls (%lu CPUs)", launcher_state.release_version,
               launcher_state.install_dir, system.dwNumberOfProcessors);
    log_ui_language_choice();
    if (split_error)
        log_printf(L"the command line could not be split (Windows error %lu); going on without options",
                   split_error);
    if (claim_failure.what)
        log_printf(L"could not claim this folder: launcher.lock %hs (Windows error %lu); going on",
                   claim_failure.what, claim_failure.error);
    if (claim_failure.guard_error)
        log_printf(claim_failure.locked
                       ? L"the folder's guard is another program's object (Windows error %lu); launcher.lock alone "
                         L"keeps later starts out"
                       : L"the folder's guard is another program's object (Windows error %lu); a later start may "
                         L"run beside this one",
                   claim_failure.guard_error);
    if (iso_path_too_long) {
        report_ui_text(MB_ICONERROR, IDS_IMAGE_PATH_TOO_LONG);
        return exit_failure;
    }
    create_setup_job();
    remove_stale_settings_temp();

    if (launcher_state.force_setup || !build_is_current()) {
        if (launcher_state.batch) {
            int status = exit_failure;
            if (!run_batch_setup(&status))
                return status;
        } else {
            if (!run_setup_window(instance) || !launcher_state.setup_done)
                return exit_failure;
        }
        if (!build_is_current()) {
            log_printf(L"no build after setup");
            return exit_failure;
        }
    }

    if (launcher_state.no_start) {
        log_printf(L"built; --no-start");
        return exit_ok;
    }
    return run_game();
}
