// Applying the setup script's output lines: the launcher log and the line
// protocol. What the window shows of them is window/shown_lines.h.
#pragma once
#include "setup/line_protocol.h"

// One line as the protocol reads it: its first protocol_bytes as UTF-16,
// its kind, and the text after its keyword (within text). Not to be copied:
// rest points into it.
struct protocol_line {
    wchar_t text[protocol_text_chars];
    const wchar_t* rest;
    setup_line_kind kind;
};

// Applies one output line (UTF-8, zero-terminated, no CR or LF): logs it and
// follows the line protocol in launcher_state (error_text, setup_need_iso,
// setup_done). *read is the line as read, for the window to show. Main
// thread only.
void handle_setup_line(const char* line, protocol_line* read);

// The same in two halves, for a flood: the reader logs a read's lines as it
// hands them over, in order and in as few writes as fit (log_setup_lines,
// any thread), and the window follows each (follow_setup_line), so that
// logging costs the window's thread nothing.
struct log_cursor;
void log_setup_lines(log_cursor* lines);
void follow_setup_line(const char* line, protocol_line* read);
