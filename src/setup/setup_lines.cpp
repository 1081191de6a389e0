// handle_setup_line: one line of setup output into the log, the launcher's
// state and, when the window exists, its controls. Main thread only.
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/text.h"
#include "setup/line_block.h"
#include "setup/line_protocol.h"
#include "setup/pane_batch.h"
#include "setup/setup_messages.h"
#include "setup/setup_runner.h"
#include <commctrl.h>
#include <stdlib.h>
#include <string.h>

// Shown lines wait here until no further line is queued for the window, or
// for at most pane_batch_interval_ms while more keep coming.
static pane_batch pending;
static ULONGLONG pending_since;

static void flush_pane(HWND pane)
{
    pending.open = 0;
    if (pending.replace) {
        SetWindowTextW(pane, pending.text);
    } else if (pending.cut > 0) {
        SendMessageW(pane, EM_SETSEL, 0, (LPARAM)pending.cut);
        SendMessageW(pane, EM_REPLACESEL, 0, (LPARAM)L"");
    }
    int length = GetWindowTextLengthW(pane);
    SendMessageW(pane, EM_SETSEL, length, length);
    if (pending.replace)
        SendMessageW(pane, EM_SCROLLCARET, 0, 0);
    else
        SendMessageW(pane, EM_REPLACESEL, 0, (LPARAM)pending.text);
}

static int more_lines_queued()
{
    MSG next;
    return PeekMessageW(&next, launcher_state.main_window, WM_SETUP_LINE, WM_SETUP_LINE, PM_NOREMOVE);
}

static void show_in_pane(HWND pane, const wchar_t* text)
{
    if (!pending.open) {
        pane_batch_begin(&pending, (size_t)GetWindowTextLengthW(pane));
        pending_since = GetTickCount64();
    }
    pane_batch_add(&pending, pane_text(text));
}

// Puts the waiting lines into the pane unless more follow at once.
static void flush_pane_when_due(HWND pane)
{
    if (pending.open && (!more_lines_queued() || GetTickCount64() - pending_since >= pane_batch_interval_ms))
        flush_pane(pane);
}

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
        if (launcher_state.progress_bar)
            SendMessageW(launcher_state.progress_bar, PBM_SETPOS, (WPARAM)_wtoi(rest), 0);
        break;
    case setup_line_stage:
        if (launcher_state.status_label)
            SetWindowTextW(launcher_state.status_label, rest);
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
        show_in_pane(launcher_state.output_pane, text);
}

void handle_setup_lines(const setup_lines* lines)
{
    const char* line = first_line(lines);
    for (unsigned i = 0; i < lines->count; ++i, line = next_line(line))
        handle_setup_line(line);
    show_setup_output();
}

void show_setup_output()
{
    if (launcher_state.output_pane)
        flush_pane_when_due(launcher_state.output_pane);
}
