// start_setup: one run of the setup script, from the presence checks to the
// hand-over of its output pipe to setup_reader.
#include "core/child_process.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/private_object.h"
#include "core/release_paths.h"
#include "setup/command_line.h"
#include "setup/setup_reader.h"
#include "setup/setup_runner.h"
#include "setup/setup_start_seams.h"
#include <stdlib.h>

enum {
    system_folder_chars = 260,
    path_variable_chars = 780,   // three folders of at most 259 characters and two separators
    pipe_name_chars = 96,
    pipe_name_tries = 16,
};

static setup_pipe* allocate_pipe()
{
    return (setup_pipe*)calloc(1, sizeof(setup_pipe));
}

static HANDLE start_reader_thread(setup_pipe* pipe)
{
    return CreateThread(nullptr, 0, setup_reader, pipe, 0, nullptr);
}

setup_start_seams setup_seams = {random_token, AssignProcessToJobObject, allocate_pipe, start_reader_thread};

static const wchar_t too_long_text[] =
    L"The game's folder or the disc image's path is too long. Please move them to a shorter path (e.g. C:\\Games).";

// The disc image as an absolute path, taken relative to the launcher's
// current folder (where it was started; the launcher never changes it), since
// the script runs in the engine folder. Returns 0 when it does not fit.
static int absolute_image_path(const wchar_t* iso_path, wchar_t* out, DWORD cap)
{
    out[0] = L'\0';
    if (iso_path[0] == L'\0')
        return 1;
    DWORD n = GetFullPathNameW(iso_path, cap, out, nullptr);
    if (n >= cap)
        return 0;
    if (n == 0)
        lstrcpynW(out, iso_path, (int)cap);   // left as given; the script reports what it cannot open
    return 1;
}

static void set_setup_environment(const wchar_t* toolchain)
{
    wchar_t system[system_folder_chars] = L"", windows[system_folder_chars] = L"";
    GetSystemDirectoryW(system, system_folder_chars);
    GetWindowsDirectoryW(windows, system_folder_chars);
    wchar_t path[path_variable_chars];
    format_text(path, path_variable_chars, L"%ls;%ls;%ls", toolchain, system, windows);
    SetEnvironmentVariableW(L"PATH", path);
    SetEnvironmentVariableW(L"PYTHONHOME", nullptr);
    SetEnvironmentVariableW(L"PYTHONPATH", nullptr);
}

// The script's output pipe. Our end is read with overlapped reads, so that
// the reader can watch the script's process at the same time; the script's
// end is inheritable. An anonymous pipe cannot be read that way, so this is
// a named one of our own: the first instance of a name made from a random
// token, for one local client, which is us, and open to our user alone. A
// name that another process took first, by chance or on purpose, is passed
// over for a fresh one. Returns 0 with GetLastError() set on failure.
static int create_output_pipe(HANDLE* read_end, HANDLE* write_end)
{
    user_only_security own;
    if (!make_user_only_security(&own))
        return 0;
    DWORD error = ERROR_PIPE_BUSY;
    for (int attempt = 0; attempt < pipe_name_tries; ++attempt) {
        uint64_t token = 0;
        if (!setup_seams.new_pipe_token(&token))
            return 0;
        wchar_t name[pipe_name_chars];
        format_text(name, pipe_name_chars, L"\\\\.\\pipe\\Lornvale Dizido setup %016llx", (unsigned long long)token);
        HANDLE server = CreateNamedPipeW(name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                         PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                         1, 0, setup_pipe_bytes, 0, &own.attributes);
        if (server == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            if (error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY)
                continue;   // the name is taken: try the next one
            break;
        }
        SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
        HANDLE client = CreateFileW(name, GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, 0, nullptr);
        if (client == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            CloseHandle(server);
            break;
        }
        *read_end = server;
        *write_end = client;
        return 1;
    }
    SetLastError(error);
    return 0;
}

void end_setup_script()
{
    if (launcher_state.setup_job)
        TerminateJobObject(launcher_state.setup_job, 1);
    if (launcher_state.setup_loose_process)
        TerminateProcess(launcher_state.setup_loose_process, 1);
}

void forget_setup_script()
{
    if (launcher_state.setup_loose_process) {
        CloseHandle(launcher_state.setup_loose_process);
        launcher_state.setup_loose_process = nullptr;
    }
}

// Puts the suspended script into setup_job. When the job cannot take it (or
// there is none), a handle to it is kept so that it can still be ended.
static void bind_to_launcher(HANDLE process)
{
    forget_setup_script();
    if (launcher_state.setup_job) {
        if (setup_seams.assign_to_job(launcher_state.setup_job, process))
            return;
        log_printf(L"the setup script could not be put into the job (Windows error %lu); it is ended on its own",
                   GetLastError());
    }
    if (!DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &launcher_state.setup_loose_process,
                         PROCESS_TERMINATE | SYNCHRONIZE, FALSE, 0))
        launcher_state.setup_loose_process = nullptr;
}

// Ends a script whose output nobody will read, with everything it started.
static void stop_unread_script(HANDLE process)
{
    end_setup_script();
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
    forget_setup_script();
}

int start_setup(const wchar_t* iso_path)
{
    wchar_t python[path_chars], script[path_chars], toolchain[path_chars], engine[path_chars];
    form_path(python, rel::python);
    form_path(script, rel::setup_script);
    form_path(toolchain, rel::toolchain_bin);
    form_path(engine, rel::engine);

    const wchar_t* missing = GetFileAttributesW(python) == INVALID_FILE_ATTRIBUTES ? python
                             : GetFileAttributesW(script) == INVALID_FILE_ATTRIBUTES ? script
                                                                                     : nullptr;
    if (missing) {
        format_text(launcher_state.error_text, error_text_chars,
                    L"Parts of the release are missing (%ls). Please unzip the whole release again.", missing);
        return 0;
    }

    wchar_t image[setup_command_line_chars], command_line[setup_command_line_chars];
    if (!absolute_image_path(iso_path, image, setup_command_line_chars)
        || !format_setup_command_line(command_line, setup_command_line_chars, python, script,
                                      launcher_state.install_dir, image)) {
        format_text(launcher_state.error_text, error_text_chars, L"%ls", too_long_text);
        return 0;
    }

    set_setup_environment(toolchain);
    log_printf(L"setup: %ls", command_line);

    HANDLE read_end = nullptr, write_end = nullptr;
    HANDLE read_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!read_done || !create_output_pipe(&read_end, &write_end)) {
        format_text(launcher_state.error_text, error_text_chars, L"CreatePipe failed (%lu)", GetLastError());
        if (read_done)
            CloseHandle(read_done);
        return 0;
    }
    HANDLE nul = open_nul_input();
    PROCESS_INFORMATION started = {};
    if (!start_child(python, command_line, CREATE_NO_WINDOW | CREATE_SUSPENDED, engine, nul, write_end, &started)) {
        format_text(launcher_state.error_text, error_text_chars,
                    L"The bundled Python could not be started (Windows error %lu).", GetLastError());
        CloseHandle(read_end);
        CloseHandle(write_end);
        CloseHandle(read_done);
        if (nul != INVALID_HANDLE_VALUE)
            CloseHandle(nul);
        return 0;
    }
    bind_to_launcher(started.hProcess);   // before it runs a single step
    ResumeThread(started.hThread);

    // From here on we hold no copy of the write end: the reader sees the end
    // of output once the script and whatever inherited it have closed theirs.
    CloseHandle(started.hThread);
    CloseHandle(write_end);
    if (nul != INVALID_HANDLE_VALUE)
        CloseHandle(nul);
    HANDLE process = started.hProcess;

    setup_pipe* pipe = setup_seams.allocate_pipe();
    if (!pipe) {
        stop_unread_script(process);
        CloseHandle(read_end);
        CloseHandle(read_done);
        CloseHandle(process);
        format_text(launcher_state.error_text, error_text_chars, L"%ls",
                    L"The setup was stopped: the launcher ran out of memory.");
        return 0;
    }

    // A start that fails later must leave the flags as they were.
    int was_done = launcher_state.setup_done, was_need_iso = launcher_state.setup_need_iso,
        was_running = launcher_state.setup_running;
    launcher_state.error_text[0] = L'\0';
    launcher_state.setup_done = 0;
    launcher_state.setup_need_iso = 0;
    launcher_state.setup_running = 1;

    // Hand-over: the read end and the process are the reader's from here on.
    pipe->read_end = read_end;
    pipe->read_done = read_done;
    pipe->process = process;
    read_end = nullptr;
    read_done = nullptr;
    process = nullptr;

    if (launcher_state.batch) {
        DWORD status = setup_reader(pipe);
        forget_setup_script();
        return (int)(1000u + (unsigned)status);
    }

    HANDLE reader = setup_seams.start_reader_thread(pipe);
    if (!reader) {
        DWORD error = GetLastError();
        // No reader took the record: it and its handles are ours again.
        stop_unread_script(pipe->process);
        CloseHandle(pipe->read_end);
        CloseHandle(pipe->read_done);
        CloseHandle(pipe->process);
        free(pipe);
        launcher_state.setup_done = was_done;
        launcher_state.setup_need_iso = was_need_iso;
        launcher_state.setup_running = was_running;
        format_text(launcher_state.error_text, error_text_chars,
                    L"The setup was stopped: its output could not be read (Windows error %lu).", error);
        return 0;
    }
    CloseHandle(reader);   // detached: nothing waits for the reader
    return 1;
}
