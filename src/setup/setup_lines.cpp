// handle_setup_line: one line of setup output into the log, the launcher's
// state and, when the window exists, its controls. Main thread only.
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/text.h"
#include "setup/line_protocol.h"
#include "setup/setup_runner.h"
#include <commctrl.h>
#include <stdlib.h>
#include <string.h>

static void show_in_pane(HWND pane, const wchar_t* text)
{
    int length = GetWindowTextLengthW(pane);
    if (pane_chars_to_remove((size_t)length) > 0) {
        SendMessageW(pane, EM_SETSEL, 0, pane_trim_chars);
        SendMessageW(pane, EM_REPLACESEL, 0, (LPARAM)L"");
        length = GetWindowTextLengthW(pane);
    }
    SendMessageW(pane, EM_SETSEL, length, length);
    SendMessageW(pane, EM_REPLACESEL, 0, (LPARAM)pane_text(text));
    SendMessageW(pane, EM_REPLACESEL, 0, (LPARAM)L"\r\n");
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
