// handle_setup_line: one line of setup output into the log and the
// launcher's state.
#include "core/launcher_state.h"
#include "core/log.h"
#include "core/text.h"
#include "setup/line_block.h"
#include "setup/line_handling.h"
#include <string.h>

void handle_setup_line(const char* line, protocol_line* read)
{
    log_raw(line);
    follow_setup_line(line, read);
}

// A read's lines in their log form mostly take one write: a flood pays a
// write per read instead of one per line.
enum { formed_bytes = 2 * setup_read_bytes };

void log_setup_lines(log_cursor* lines)
{
    char formed[formed_bytes];
    while (lines->left > 0) {
        size_t n = block_log_form(lines, formed, sizeof formed);
        if (n > 0) {
            log_formed(formed, n);
        } else {   // longer than the whole buffer: on its own
            log_raw(lines->line);
            lines->line = next_line(lines->line);
            --lines->left;
        }
    }
}

void follow_setup_line(const char* line, protocol_line* read)
{
    // Only the first bytes count; every byte gives at most one UTF-16 unit,
    // so they always fit.
    wchar_t* text = read->text;
    size_t bytes = strnlen(line, protocol_bytes);
    int units = bytes > 0 ? MultiByteToWideChar(CP_UTF8, 0, line, (int)bytes, text, protocol_text_chars - 1) : 0;
    text[units > 0 ? units : 0] = L'\0';

    read->kind = classify_setup_line(text, &read->rest);
    switch (read->kind) {
    case setup_line_error:
        copy_text(launcher_state.error_text, error_text_chars, read->rest);   // at most 2040 characters: fits
        launcher_state.error_shown[0] = L'\0';
        break;
    case setup_line_need_iso:
        launcher_state.setup_need_iso = 1;
        break;
    case setup_line_done:
        launcher_state.setup_done = 1;
        break;
    default:   // progress, stage and plain lines only show (window/shown_lines.h)
        break;
    }
}
