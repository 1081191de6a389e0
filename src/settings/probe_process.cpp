// run_probe_process: the launcher's side of the Vulkan probe. A second copy
// of Lornvale.exe does the probe; it inherits no handle, finds the section
// for its answer by the name on its command line, and belongs to the setup
// job, so it cannot outlive the launcher.
#include "core/exit_status.h"
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/message_wait.h"
#include "settings/probe_request.h"
#include "settings/probe_section.h"
#include "settings/probe_process.h"

enum {
    exe_path_chars = 1024,   // the folder fits in path_chars; the file name may be the player's own
    probe_command_line_chars = exe_path_chars + 64,
};

// The launcher window keeps answering while the probe runs (a driver can take
// the whole limit); with no window the wait is a plain one.
static DWORD wait_for_probe(HANDLE process, DWORD timeout_ms)
{
    return launcher_state.batch ? WaitForSingleObject(process, timeout_ms)
                                : wait_while_answering(process, timeout_ms);
}

static void log_no_answer(int timed_out, DWORD status)
{
    if (timed_out)
        log_printf(L"Vulkan check: no answer in %u s", (unsigned)(probe_time_limit_ms / 1000));
    else if (status >= probe_exit_first_crash_code)
        log_printf(L"Vulkan check crashed: exception 0x%08lx", (unsigned long)status);
    else
        log_printf(L"Vulkan check gave no usable answer (exit status %lu)", (unsigned long)status);
}

static void log_devices(const probe_report* report)
{
    for (uint32_t i = 0; i < report->device_count; ++i) {
        const probed_device& d = report->devices[i];
        log_printf(L"Vulkan device %u: %ls, type %d, API %u.%u, compute %d", (unsigned)i, d.name, (int)d.type,
                   (unsigned)((d.api_version >> 22) & 0x7F), (unsigned)((d.api_version >> 12) & 0x3FF),
                   (int)d.has_compute);
    }
}

int run_probe_process(probe_report* out)
{
    static wchar_t exe[exe_path_chars], command_line[probe_command_line_chars];
    DWORD n = GetModuleFileNameW(nullptr, exe, exe_path_chars);
    uint64_t token = 0;
    HANDLE section = nullptr;
    volatile probe_report* shared = nullptr;
    PROCESS_INFORMATION child = {};
    DWORD error = 0;
    int timed_out = 0, answered = 0;
    DWORD status = 0;

    if (n == 0 || n >= exe_path_chars) {
        error = n == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
        goto cannot_start;
    }
    section = create_probe_section(&token);
    shared = section ? (volatile probe_report*)MapViewOfFile(section, FILE_MAP_READ, 0, 0, sizeof(probe_report))
                     : nullptr;
    if (!shared || !format_probe_command_line(command_line, probe_command_line_chars, exe, token)) {
        error = GetLastError();
        goto cannot_start;
    }
    {
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_FORCEOFFFEEDBACK;   // a windowless probe: no busy cursor
        if (!CreateProcessW(exe, command_line, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                            &startup, &child)) {
            error = GetLastError();
            goto cannot_start;
        }
    }
    if (launcher_state.setup_job)
        AssignProcessToJobObject(launcher_state.setup_job, child.hProcess);
    ResumeThread(child.hThread);
    CloseHandle(child.hThread);

    if (wait_for_probe(child.hProcess, probe_time_limit_ms) != WAIT_OBJECT_0) {
        timed_out = 1;
        TerminateProcess(child.hProcess, probe_exit_timed_out);
        wait_for_probe(child.hProcess, 5000);
    }
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);

    // A complete answer counts even from a child that then hung: it was
    // ended above, and the section outlives it.
    answered = read_probe_report(shared, out);
    if (answered)
        log_devices(out);
    else
        log_no_answer(timed_out, status);
    UnmapViewOfFile((const void*)shared);
    CloseHandle(section);
    return answered;

cannot_start:
    log_printf(L"Vulkan check could not start (Windows error %lu)", error);
    if (shared)
        UnmapViewOfFile((const void*)shared);
    if (section)
        CloseHandle(section);
    return 0;
}
