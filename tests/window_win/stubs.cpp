/*
 * The fakes share the stubs record, which a test fills beforehand and checks afterwards. Hooks run
 * inside the faked call, so a test can act while the window is still waiting for it.
 */
#include "window_win/stubs.h"
#include "core/launcher_state.h"
#include "settings/renderer_setting.h"
#include "setup/setup_job.h"
#include "setup/setup_start.h"
#include "window/output_pane.h"
#include "window/shown_lines.h"
#include <commctrl.h>

window_stubs stubs;

int start_setup(const wchar_t* iso_path)
{
    stubs.started.push_back(iso_path);
    // A refused start still counts in started, but leaves the run flags as they were.
    if (!stubs.start_result) {
        lstrcpynW(launcher_state.error_text, L"The bundled Python could not be started (Windows error 2).",
                  error_text_chars);
        return 0;
    }
    launcher_state.error_text[0] = L'\0';
    launcher_state.setup_done = 0;
    launcher_state.setup_need_iso = 0;
    launcher_state.setup_running = 1;
    // Runs once setup_running is set, so the hook may already post the run's end.
    if (stubs.on_start)
        stubs.on_start();
    return stubs.start_result;
}

void handle_setup_lines(const setup_lines*)
{
    // The block goes unread: stubs.progress alone moves the bar.
    SendMessageW(launcher_state.progress_bar, PBM_SETPOS, stubs.progress, 0);
}

void probe_vulkan_and_write_settings()
{
    ++stubs.settings_written;
    if (stubs.on_settings)
        stubs.on_settings();
}

void end_setup_script()
{
    // The hook can still queue last lines before the caller resumes.
    ++stubs.scripts_ended;
    if (stubs.on_end_script)
        stubs.on_end_script();
}

void forget_setup_script()
{
}

void show_setup_output()
{
}

void flush_setup_output()
{
}

void on_pane_timer()
{
}
