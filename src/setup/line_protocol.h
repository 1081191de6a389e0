// The setup script's line protocol: which keyword a line carries, the text
// after it, and which lines the output pane shows, and how.
#pragma once
#include <stddef.h>

enum {
    protocol_bytes = 2047,       // only a line's first bytes count for the protocol
    protocol_text_chars = 2048,  // wide text of those bytes and a terminator
};

enum setup_line_kind {
    setup_line_plain,
    setup_line_progress,   // "@progress " and a number
    setup_line_stage,      // "@stage " and a text
    setup_line_error,      // "@error " and a text
    setup_line_need_iso,   // exactly "@need-iso"
    setup_line_done,       // exactly "@done"
};

// Classifies one line (wide text). For progress, stage and error lines
// *rest points at the text after the keyword; else at the whole text.
setup_line_kind classify_setup_line(const wchar_t* text, const wchar_t** rest);

// Whether the output pane shows a line of this kind.
int setup_line_shown(setup_line_kind kind);

// The text the pane shows: the line without its first character when that is "@".
const wchar_t* pane_text(const wchar_t* text);

