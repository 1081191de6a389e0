// start_setup: one run of the setup script, from the presence checks to the
// hand-over of its output pipe to setup_reader. The pipe, the environment and
// the job's hold on the script each have a file of their own.
#include "core/child_process.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/private_object.h"
#include "lang/reading_direction.h"
#include "core/release_paths.h"
#include "lang/ui_text.h"
#include "setup/command_line.h"
#include "setup/setup_reader.h"
#include "setup/output_pipe.h"
#include "setup/setup_environment.h"
#include "setup/setup_job.h"
#include "setup/setup_start.h"
#include "setup/setup_start_seams.h"
#include <stdlib.h>

static setup_pipe* allocate_pipe()
{
    return (setup_pipe*)calloc(1, sizeof(setup_pipe));
}

static HANDLE start_reader_thread(setup_pipe* pipe)
{
    return CreateThread(nullptr, 0, setup_reader, pipe, 0, nullptr);
}

static HANDLE open_pipe_client(const wchar_t* name, SECURITY_ATTRIBUTES* attributes)
{
    return CreateFileW(name, GENERIC_WRITE, 0, attributes, OPEN_EXISTING, 0, nullptr);
}

static BOOL read_output(HANDLE pipe, void* buffer, DWORD size, OVERLAPPED* overlapped)
{
    return ReadFile(pipe, buffer, size, nullptr, overlapped);
}

setup_start_seams setup_seams = {
    random_token, open_pipe_client, AssignProcessToJobObject, allocate_pipe, start_reader_thread, read_output,
};

// A failure of our own as the reason: error_text in English for the log,
// error_shown in the chosen language, each formatted with the arguments.
template <unsigned id, class... Args>
static void set_error(Args... args)
{
    format_text(launcher_state.error_text, error_text_chars, ui_format_english<id>(), args...);
    format_shown(launcher_state.error_shown, error_text_chars, ui_format<id>(), args...);
}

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
        set_error<IDS_PARTS_MISSING>(missing);
        return 0;
    }

    wchar_t image[setup_command_line_chars], command_line[setup_command_line_chars];
    if (!absolute_image_path(iso_path, image, setup_command_line_chars)
        || !format_setup_command_line(command_line, setup_command_line_chars, python, script,
                                      launcher_state.install_dir, image)) {
        set_error<IDS_SETUP_PATH_TOO_LONG>();
        return 0;
    }

    set_setup_environment(toolchain);
    log_printf(L"setup: %ls", command_line);

    HANDLE read_end = nullptr, write_end = nullptr;
    HANDLE read_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!read_done || !create_output_pipe(&read_end, &write_end)) {
        set_error<IDS_PIPE_FAILED>(GetLastError());
        if (read_done)
            CloseHandle(read_done);
        return 0;
    }
    HANDLE nul = open_nul_input();
    PROCESS_INFORMATION started = {};
    if (!start_child(python, command_line, CREATE_NO_WINDOW | CREATE_SUSPENDED, engine, nul, write_end, &started)) {
        set_error<IDS_PYTHON_NOT_STARTED>(GetLastError());
        CloseHandle(read_end);
        CloseHandle(write_end);
        CloseHandle(read_done);
        if (nul != INVALID_HANDLE_VALUE)
            CloseHandle(nul);
        return 0;
    }
    bind_setup_script(started.hProcess);   // before it runs a single step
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
        set_error<IDS_SETUP_OUT_OF_MEMORY>();
        return 0;
    }

    // A start that fails later must leave the flags as they were.
    int was_done = launcher_state.setup_done, was_need_iso = launcher_state.setup_need_iso,
        was_running = launcher_state.setup_running;
    launcher_state.error_text[0] = launcher_state.error_shown[0] = L'\0';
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
        set_error<IDS_SETUP_OUTPUT_UNREADABLE>(error);
        return 0;
    }
    CloseHandle(reader);   // detached: nothing waits for the reader
    return 1;
}
