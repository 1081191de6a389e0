// handle_setup_line: one line of setup output into the log, the launcher's
// state and, when the window exists, its status, progress bar and output pane
// (window/output_pane.h). Main thread only.
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/text.h"
#include "setup/line_block.h"
#include "setup/line_protocol.h"
#include "setup/setup_lines.h"
#include "window/output_pane.h"
#include "window/status_announcer.h"
#include <commctrl.h>
#include <stdlib.h>
#include <string.h>

// The newest stage and progress of the lines handled since the controls were
// last set: a flood can bring thousands in one block, and each setting costs
// a repaint, so only the last one of a block is shown.
static wchar_t stage_text[protocol_text_chars];
static int stage_waiting, progress_waiting, progress_position;

void handle_setup_line(const char* line)
{
    log_raw(line);

    // Only the first bytes count; every byte gives at most one UTF-16 unit,
    // so they always fit.
    wchar_t text[protocol_text_chars];
    size_t bytes = strnlen(line, protocol_bytes);
    int units = bytes > 0 ? MultiByteToWideChar(CP_UTF8, 0, line, (int)bytes, text, protocol_text_chars - 1) : 0;
    text[units > 0 ? units : 0] = L'\0';

    const wchar_t* rest = text;
    setup_line_kind kind = classify_setup_line(text, &rest);
    switch (kind) {
    case setup_line_progress:
        progress_position = _wtoi(rest);
        progress_waiting = launcher_state.progress_bar != nullptr;
        break;
    case setup_line_stage:
        copy_text(stage_text, protocol_text_chars, rest);
        stage_waiting = launcher_state.status_label != nullptr;
        break;
    case setup_line_error:
        copy_text(launcher_state.error_text, error_text_chars, rest);   // at most 2040 characters: fits
        break;
    case setup_line_need_iso:
        launcher_state.setup_need_iso = 1;
        break;
    case setup_line_done:
        launcher_state.setup_done = 1;
        break;
    case setup_line_plain:
        break;
    }
    if (launcher_state.output_pane && setup_line_shown(kind))
        pane_show_line(launcher_state.output_pane, text);
}

// Sets the status label and the progress bar to the newest of what was handled.
static void show_stage_and_progress()
{
    if (stage_waiting)
        show_status(stage_text);
    if (progress_waiting && launcher_state.progress_bar)
        SendMessageW(launcher_state.progress_bar, PBM_SETPOS, (WPARAM)progress_position, 0);
    stage_waiting = progress_waiting = 0;
}

void handle_setup_lines(const setup_lines* lines)
{
    const char* line = first_line(lines);
    for (unsigned i = 0; i < lines->count; ++i, line = next_line(line))
        handle_setup_line(line);
    show_stage_and_progress();
    show_output_pane();
}

void flush_setup_output()
{
    show_stage_and_progress();
    flush_output_pane();
}
